// The program's start-up and exit work on a window-less view, with no
// services and no USB devices. End-to-end tests make one per test program,
// as the program itself sets the port library up once.
#pragma once

#include "app/main_logic.h"
#include "tests/app/fake_main_view.h"
#include "tests/app/fake_service_manager.h"
#include "tests/app/usb_enumeration_fake.h"

struct RunningProgram {
    RunningProgram() {
        FakeServiceManager noServices;
        UsbEnumerationFake noUsb{{}};
        Logic.Construct();
    }
    ~RunningProgram() {
        FakeServiceManager noServices;
        Logic.Destroy();
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    FakeMainView View;
    MainLogic Logic{View};
};
