#include "app/app_core.h"

int main(int argc, char** argv) { return app::runProgram(argc, argv); }
