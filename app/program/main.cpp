// The program dravel: `dravel [configuration.xml | program file] [arguments for main...]`.
#include "app/dravel_main.h"

int main(int argc, char** argv) {
    return DravelMain(argc, argv);
}
