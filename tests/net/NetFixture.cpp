/*
 * Moves the test's thread into a fresh namespace and afterwards closes links until closePort finds
 * none, before leaving it.
 */
#include "NetFixture.h"

#include "dravlink.h"

void NetFixture::SetUp() {
    std::string why = NetNamespace::Unavailable();
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    namespace_ = std::make_unique<NetNamespace>();
    namespace_->Enter();
}

void NetFixture::TearDown() {
    char all[] = "ALL";
    while (closePort(all) == 0) {
    }
    namespace_.reset();
}
