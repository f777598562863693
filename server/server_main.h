#pragma once
// The mewlark-server program: the service over HTTP, or `admin` commands.
// Usage in server/README.md.

namespace server {

int ServerMain(int argc, char** argv);

}  // namespace server
