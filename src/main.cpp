#include <cstdio>

int main() {
  std::puts("Main: Starting application...");
  std::fflush(stdout);
  return 0;
}
