#pragma once
// FakeClock: see the kit.
