// quenrik: the desktop program.
#include "app/run_quenrik.h"

int main(int argc, char** argv) { return app::RunQuenrik(argc, argv); }
