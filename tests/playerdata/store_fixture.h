#pragma once
// A signed-in guest on the embedded backend in a temporary data folder, with
// the table layer pointed at it through a FaultBackend.
#include <gtest/gtest.h>

#include <memory>

#include "embedded/embedded_backend.h"
#include "platform/base/config.h"
#include "platform/base/dispatcher.h"
#include "platform/core/test_harness.h"
#include "playerdata/backend_user_tables.h"
#include "tests/playerdata/fault_backend.h"
#include "tests/support/temp_folder.h"

namespace testsupport {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::MainThreadDispatcher::Drain();
        platform::Config::Clear();
        platform::Config::Load(MEWLARK_SOURCE_DIR "/data");
        platform::Config::Set("server.guest.hash.iterations", "1");
        platform::SetResourceDir(MEWLARK_SOURCE_DIR "/data");
        platform::SetDataDir(dir_.path());
        backend_ = std::make_unique<FaultBackend>(std::make_unique<platform::EmbeddedBackend>());
        ASSERT_TRUE(backend_->Initialize().IsSuccess());
        ASSERT_TRUE(backend_->GuestLogin("Guest Join").IsSuccess());
        Quillon::BackendUserTables::SetBackend(backend_.get());
    }
    void TearDown() override {
        Quillon::BackendUserTables::SetBackend(nullptr);
        Quillon::BackendUserTables::defaultMyData = nullptr;
        backend_->WaitForQueue();
        platform::MainThreadDispatcher::Drain();
    }
    // Sends the queued updates and waits for their completions.
    void Flush() {
        Quillon::BackendUserTables::FlushUpdates();
        backend_->WaitForQueue();
        platform::MainThreadDispatcher::Drain();
    }
    // My first row of the table as the service holds it now (null when none).
    platform::Json Row(const std::string& table) {
        platform::Json rows = backend_->inner().GetMyRows(table).FlattenRows();
        return rows.empty() ? platform::Json() : rows[0];
    }
    void InsertRow(const std::string& table, const platform::Json& columns) {
        platform::BackendParam p;
        for (auto it = columns.begin(); it != columns.end(); ++it) p.Set(it.key(), it.value());
        ASSERT_TRUE(backend_->inner().Insert(table, p).IsSuccess());
    }

    platform::TestHarness h_;
    TempFolder dir_;
    std::unique_ptr<FaultBackend> backend_;
};

}  // namespace testsupport
