#pragma once

#include "fake_school.h"
#include "fake_school_server.h"
#include "fake_system_services.h"
#include "memory_token_holder.h"
#include "services/api_client.h"
#include "services/config.h"
#include "temp_data_folder.h"
#include "test_clock.h"

#include <memory>

// A school server on loopback (with the school model behind it when asked, the access token
// standing for SELF and the chat socket left scripted), its address saved in a temporary data
// folder, and an API client signed in with the given tokens: what the tests of the client and of
// the services over it start from.
class ApiFixture {
protected:
    static constexpr const char *SELF = "u-self";

    bool start_api(const QString &access_token, const QString &refresh_token = QStringLiteral("refresh"),
                   bool with_school = false)
    {
        dir_ = std::make_unique<TempDataFolder>();
        system_ = std::make_unique<FakeSystemServices>();
        clock_ = std::make_unique<TestClock>();
        server_ = std::make_unique<FakeSchoolServer>();
        if (!server_->start())
            return false;
        if (with_school) {
            school_ = std::make_unique<FakeSchool>(*server_, FakeSchool::ChatSocket::Scripted);
            school_->model().add_user(QJsonObject{{"id", SELF}, {"fullName", "Я"}});
            school_->model().admit_token(access_token, SELF);
        }
        config_ = std::make_unique<Config>(dir_->folder(), *system_);
        config_->save_overrides(server_->base_url(), QString());
        holder_ = std::make_unique<MemoryTokenHolder>();
        holder_->sign_in(access_token, refresh_token);
        api_ = std::make_unique<ApiClient>(*config_, *clock_, holder_.get());
        holder_->attach(api_.get());
        return true;
    }

    // In the reverse of the start order.
    void stop_api()
    {
        api_.reset();
        holder_.reset();
        config_.reset();
        school_.reset();
        server_.reset();
        clock_.reset();
        system_.reset();
        dir_.reset();
    }

    std::unique_ptr<TempDataFolder> dir_;
    std::unique_ptr<FakeSystemServices> system_;
    std::unique_ptr<TestClock> clock_;
    std::unique_ptr<FakeSchoolServer> server_;
    std::unique_ptr<FakeSchool> school_; // null unless asked for
    std::unique_ptr<Config> config_;
    std::unique_ptr<MemoryTokenHolder> holder_;
    std::unique_ptr<ApiClient> api_;
};
