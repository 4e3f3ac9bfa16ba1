#include "platform/testing/fixed_identity.h"
