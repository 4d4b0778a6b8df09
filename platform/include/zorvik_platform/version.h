// The one place the product version is written. The Windows version
// resource, the Linux build and CMake's project version all read it.
#pragma once

#define ZORVIK_VERSION_MAJOR 1
#define ZORVIK_VERSION_MINOR 0
#define ZORVIK_VERSION_PATCH 20
#define ZORVIK_VERSION_BUILD 21
#define ZORVIK_PRODUCT_VERSION_STR "1.0.20+21"
