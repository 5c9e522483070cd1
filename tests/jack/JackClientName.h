#pragma once

#include <string>

#include <unistd.h>

/** A JACK client name of its own for one run of a test tool: the base with the process ID.

    jackd2 names a client's notification socket after the client and the user alone, not after the
    server, so two clients of one name opening at the same time on two servers of one user (two
    test runs side by side, each with a private server) take each other's socket and one of them
    fails to open. */
inline std::string uniqueClientName (const char* base)
{
    return std::string (base) + "-" + std::to_string (::getpid());
}
