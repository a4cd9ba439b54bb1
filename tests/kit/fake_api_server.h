#pragma once
// FakeApiServer: see the kit.
