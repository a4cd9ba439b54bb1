#include "kit/fake_api_server.h"
