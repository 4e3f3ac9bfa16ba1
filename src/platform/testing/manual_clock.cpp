#include "platform/testing/manual_clock.h"
