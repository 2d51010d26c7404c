#pragma once
// Lives in the neutral library that the platform stand-ins share with the system.
#include "common/py_log.hpp"
