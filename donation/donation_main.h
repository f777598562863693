#pragma once
// mewlark-donation: the donation web service as a program.
namespace donation {
int DonationMain(int argc, char** argv);
}
