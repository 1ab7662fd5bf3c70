#pragma once

// The fake school on a thread of its own, as an independent server would be: routing, building
// and writing its replies never run on the thread whose event loop a benchmark watches, so a
// turn of that loop holds only the app's own work. The school's model is only ever touched on
// the server's thread, through with_model().

#include "bench_thread.h"
#include "fake_school.h"
#include "fake_school_server.h"

#include <memory>

namespace bench {

class SchoolThread {
public:
    SchoolThread() = default;
    ~SchoolThread()
    {
        thread_.call([this] {
            school_.reset();
            server_.reset();
        });
    }
    SchoolThread(const SchoolThread &) = delete;
    SchoolThread &operator=(const SchoolThread &) = delete;

    bool start()
    {
        bool started = false;
        thread_.call([&] {
            server_ = std::make_unique<FakeSchoolServer>();
            started = server_->start();
            if (started) {
                school_ = std::make_unique<FakeSchool>(*server_, FakeSchool::ChatSocket::Scripted);
                base_url_ = server_->base_url();
            }
        });
        return started;
    }
    QString base_url() const { return base_url_; }

    // Runs `work(model)` on the server's thread and returns once it is done.
    template <typename Work>
    void with_model(Work &&work)
    {
        thread_.call([&] { work(school_->model()); });
    }

private:
    BenchThread thread_; // the first made, the last to go
    std::unique_ptr<FakeSchoolServer> server_;
    std::unique_ptr<FakeSchool> school_;
    QString base_url_;
};

} // namespace bench
