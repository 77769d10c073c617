// The reference for the start-up benchmark: the program linked as one executable with
// everything in it, as it was before the launcher loaded its window library.
#include "app/entry.h"

int main(int argc, char** argv) { return app::run(argc, argv); }
