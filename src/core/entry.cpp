/*
 * Hands the command line to machine_main and returns its exit code.
 */
#include <allegro.h>

#include "core/machine.h"

int main(int argc, char *argv[])
{
   return machine_main(argc, argv);
}
END_OF_MAIN()
