#pragma once

#include "platform/data_folder.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class Clock;

// Walks the main shell through the sections a screenshot plan (shot_plan.cfg in the data
// folder) lists, printing a "[SHOT] " line when each has settled, so that a script outside the
// app knows when to take its picture. Without a plan it does nothing. It drives the shell only
// through the shell's invokable _open_section, _show_launcher and _current_section_key, and
// finds it as the current screen that offers _open_section.
class ShotRunner : public QObject {
    Q_OBJECT
public:
    static const QString PLAN_FILE;
    static constexpr double SETTLE_DEFAULT = 5.0;
    static constexpr qint64 LOOK_INTERVAL_MS = 500;
    static constexpr int MAX_LOOKS = 60;
    static constexpr qint64 SHELL_START_MS = 6000;
    static constexpr qint64 HOLD_MS = 7000;
    // The step that returns to the launcher.
    static const QString MENU_KEY;

    struct Plan {
        QStringList keys;
        double settle = SETTLE_DEFAULT;
    };
    // The plan in the file; nullopt when there is no file, it cannot be read or lists no key.
    static std::optional<Plan> read_plan(const QString &path);

    ShotRunner(DataFolder data, Clock &clock, QObject *parent = nullptr);

    // The screen now shown; the composition root sets it once the window exists.
    void set_screen_source(std::function<QObject *()> source) { screen_source_ = std::move(source); }
    // Where the lines go; the app's standard output unless set.
    void set_output(std::function<void(const QString &line)> output) { output_ = std::move(output); }

    // Reads the plan and, when there is one, starts the run without waiting.
    void start();
    bool running() const { return running_; }

signals:
    void run_finished();

private:
    QCoro::Task<> _run(Plan plan);
    QObject *_find_shell() const;
    void _print(const QString &line);

    DataFolder data_;
    Clock &clock_;
    std::function<QObject *()> screen_source_;
    std::function<void(const QString &)> output_;
    bool started_ = false;
    bool running_ = false;
};
