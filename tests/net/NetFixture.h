#pragma once

#include "NetNamespace.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

// Runs each test inside a network namespace of its own (skipped when namespaces cannot be made),
// and closes every link the test left open.
class NetFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Port names are char* in the library's interface; keep the texts alive and writable.
    static char* Name(std::string& text) { return text.data(); }

private:
    std::unique_ptr<NetNamespace> namespace_;
};
