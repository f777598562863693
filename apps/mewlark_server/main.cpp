/*
 * Hands the command line to server::ServerMain and returns its exit code.
 */
#include "server/server_main.h"

int main(int argc, char** argv) { return server::ServerMain(argc, argv); }
