/*
 * Gives the mouse position and buttons from the driver, or the position last set while mausda is
 * false. MausX, MausY and MausKey each take a new reading, so successive calls may describe
 * different moments.
 */
#include "input/maus.h"

#include "platform/platform.h"

bool mausda = false;

namespace {

struct DriverReading {
    Integer x = 0;
    Integer y = 0;
    Integer buttons = 0;
};
// Without a driver a reading gives the position last set and no buttons.
DriverReading last_set;

DriverReading ReadDriver() {
    if (!mausda) return last_set;
    DriverReading r;
    platform::mouse_read(r.x, r.y, r.buttons);
    return r;
}

}  // namespace

bool MausInit() {
    if (!platform::mouse_driver_present()) return false;
    mausda = platform::mouse_reset();
    return mausda;
}

Integer MausX() { return ReadDriver().x; }
Integer MausY() { return ReadDriver().y; }
Integer MausKey() { return ReadDriver().buttons; }

void SetzMaus(Integer x, Integer y) {
    // Recorded even when a driver is present.
    last_set = {x, y, 0};
    if (mausda) platform::mouse_set(x, y);
}
