// What every interface of the VELM engine answers: QueryInterface with
// kXEKInterfaceObject gives the engine's own object behind the interface,
// for code inside the engine; callers above it ask for interfaces by their
// ids.
#pragma once

constexpr int kXEKInterfaceObject = 0;
