#include "kit/fake_clock.h"
