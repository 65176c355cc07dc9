/* A small Windows console program: what a MinGW-w64 linker writes, for the
   tests of the PE reader. */
#include <stdio.h>

int main(void) {
  puts("tiny");
  return 0;
}
