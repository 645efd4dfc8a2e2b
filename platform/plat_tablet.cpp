/*
 * Reads the pen's pressure on a thread of its own, over a private X connection, and publishes it
 * as an atomic fraction from 0 to 1. PlatTabletOpen finds the device and its axis, selects the raw
 * events and starts the reader, which sleeps in poll until the X server or the wake pipe has
 * something for it. PlatTabletClose stops and joins the reader before it closes the pipe and the
 * connection that the reader uses. A non-null gDisplay marks the tablet as open.
 */
#include "plat_tablet.h"
#include "plat_thread.h"
#include "plat_x11_internal.h"

#include <X11/extensions/XInput2.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

struct PressureAxis {
    int device = -1;
    int number = -1; // the valuator's index on its device
    double minimum = 0;
    double maximum = 0;
};

std::atomic<float> gPressure { 0.0f };
std::atomic<bool> gEnabled { true };

// The reader: a private connection whose thread turns raw events of the
// device into the pressure value.
Display* gDisplay = nullptr;
// This and gAxis are set before the reader starts and left alone while it runs, so it reads them
// without a lock.
int gOpcode = 0;
PressureAxis gAxis;
PlatThread* gReader = nullptr; // made per opening, so no thread object outlives main
std::atomic<bool> gStop { false };
// The reader polls the first end of this pipe; PlatTabletClose writes to the second.
int gWake[2] = { -1, -1 };

// XInput 2.0 on the connection; false without it.
bool UseXInput2(Display* display, int& opcode)
{
    int event = 0;
    int error = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error))
        return false;
    int major = 2;
    int minor = 0;
    return XIQueryVersion(display, &major, &minor) == Success && major >= 2;
}

bool FindPressureAxis(Display* display, PressureAxis& axis)
{
    // With True the atom is only looked up, not made: None means the server knows no such label,
    // so no device can carry it.
    const Atom pressure = XInternAtom(display, "Abs Pressure", True);
    if (pressure == None)
        return false;
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
    if (!devices)
        return false;
    bool found = false;
    for (int i = 0; i < count && !found; ++i) {
        const XIDeviceInfo& device = devices[i];
        if (device.use != XISlavePointer && device.use != XIFloatingSlave)
            continue;
        for (int c = 0; c < device.num_classes && !found; ++c) {
            if (device.classes[c]->type != XIValuatorClass)
                continue;
            const auto* valuator = reinterpret_cast<const XIValuatorClassInfo*>(device.classes[c]);
            // An axis with an empty range is passed over, because ReadRawEvent divides by maximum
            // minus minimum.
            if (valuator->label != pressure || valuator->max <= valuator->min)
                continue;
            axis = { device.deviceid, valuator->number, valuator->min, valuator->max };
            found = true;
        }
    }
    XIFreeDeviceInfo(devices);
    return found;
}

void ReadRawEvent(XGenericEventCookie& cookie)
{
    if (cookie.extension != gOpcode || !XGetEventData(gDisplay, &cookie))
        return;
    const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
    // The mask has one bit per axis, so a mask of one byte covers axes 0 to 7. The length test
    // keeps the bit lookups below inside it.
    if ((raw->deviceid == gAxis.device || raw->sourceid == gAxis.device)
        && gAxis.number < raw->valuators.mask_len * 8) {
        // The values hold only the axes whose mask bit is set, in order.
        int index = 0;
        // Counts the set bits below the pressure axis to find its slot: with axes 0, 1 and 3 in
        // the event and pressure on axis 3, the index is 2.
        for (int i = 0; i < gAxis.number; ++i)
            index += XIMaskIsSet(raw->valuators.mask, i) ? 1 : 0;
        if (XIMaskIsSet(raw->valuators.mask, gAxis.number) && gEnabled) {
            const double value = raw->raw_values[index];
            // On a range of 0 to 2000, a value of 500 becomes 0.25.
            const double scaled = (value - gAxis.minimum) / (gAxis.maximum - gAxis.minimum);
            gPressure = static_cast<float>(std::clamp(scaled, 0.0, 1.0));
        }
    }
    XFreeEventData(gDisplay, &cookie);
}

void ReadEvents()
{
    while (!gStop) {
        // Xlib may already have read events off the socket into its own queue, and poll would not
        // wake for those, so the queue is emptied first.
        while (XPending(gDisplay) > 0) {
            XEvent event;
            XNextEvent(gDisplay, &event);
            if (event.type == GenericEvent)
                ReadRawEvent(event.xcookie);
        }
        pollfd fds[2] = { { ConnectionNumber(gDisplay), POLLIN, 0 }, { gWake[0], POLLIN, 0 } };
        poll(fds, 2, -1);
    }
}

} // namespace

bool PlatTabletProbe()
{
    // The probe keeps to its own connection and local variables, so a tablet already open is not
    // disturbed.
    Display* display = X11OpenPrivateConnection();
    if (!display)
        return false;
    int opcode = 0;
    PressureAxis axis;
    const bool found = UseXInput2(display, opcode) && FindPressureAxis(display, axis);
    X11ClosePrivateConnection(display);
    return found;
}

bool PlatTabletOpen()
{
    if (gDisplay)
        return true;
    gDisplay = X11OpenPrivateConnection();
    if (!gDisplay)
        return false;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XIEventMask mask;
    // Evaluated left to right: the pipe is made only once the axis is found.
    bool ready = UseXInput2(gDisplay, gOpcode) && FindPressureAxis(gDisplay, gAxis) && pipe(gWake) == 0;
    if (ready) {
        // Raw events carry the device's own axes and never take anything
        // away from the events SDL reads on its connection.
        XISetMask(bits, XI_RawMotion);
        XISetMask(bits, XI_RawButtonPress);
        XISetMask(bits, XI_RawButtonRelease);
        mask.deviceid = gAxis.device;
        mask.mask_len = sizeof bits;
        mask.mask = bits;
        ready = XISelectEvents(gDisplay, DefaultRootWindow(gDisplay), &mask, 1) == Success;
        XFlush(gDisplay);
    }
    if (ready) {
        // An earlier close leaves this true, and a reader started with it set would end at once.
        gStop = false;
        gReader = new (std::nothrow) PlatThread;
        ready = gReader && gReader->Start("tablet", ReadEvents);
        if (!ready) {
            delete gReader;
            gReader = nullptr;
        }
    }
    // Takes back what was made so far, so that gDisplay is null again and a later call can try
    // anew.
    if (!ready) {
        if (gWake[0] >= 0) {
            close(gWake[0]);
            close(gWake[1]);
            gWake[0] = gWake[1] = -1;
        }
        X11ClosePrivateConnection(gDisplay);
        gDisplay = nullptr;
        return false;
    }
    return true;
}

void PlatTabletClose()
{
    if (!gDisplay)
        return;
    // Set before the byte is written, so the reader finds it true when the pipe wakes it.
    gStop = true;
    const char byte = 1;
    [[maybe_unused]] auto written = write(gWake[1], &byte, 1);
    gReader->Join();
    delete gReader;
    gReader = nullptr;
    close(gWake[0]);
    close(gWake[1]);
    gWake[0] = gWake[1] = -1;
    X11ClosePrivateConnection(gDisplay);
    gDisplay = nullptr;
    // Cleared after the join, so no late event can put an old value back.
    gPressure = 0.0f;
}

void PlatTabletEnable(bool enabled)
{
    gEnabled = enabled;
}

float PlatTabletPressure()
{
    return gPressure;
}
