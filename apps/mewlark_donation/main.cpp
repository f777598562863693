/*
 * Hands the command line to donation::DonationMain and returns its exit code.
 */
#include "donation/donation_main.h"

int main(int argc, char** argv) { return donation::DonationMain(argc, argv); }
