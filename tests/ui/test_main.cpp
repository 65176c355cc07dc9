// Test entry for the window tests.
#include "gui_test_support.h"

int main(int argc, char** argv) { return guitest::runWindowTests(argc, argv); }
