#pragma once

#include "platform/system_services.h"

#include <QList>
#include <QStringList>

// Answers what the test sets and records what the app asked of the platform.
class FakeSystemServices final : public SystemServices {
    Q_OBJECT
public:
    using SystemServices::SystemServices;

    QString platform_name() const override { return android_ ? QStringLiteral("Android") : QStringLiteral("Linux"); }
    QString os_name() const override
    {
        return android_ ? QStringLiteral("Android 14") : QStringLiteral("Debian GNU/Linux 12");
    }
    std::optional<bool> dark_mode() const override { return dark_mode_; }
    bool can_vibrate() const override { return can_vibrate_; }
    void vibrate(int ms) override { vibrations.append(ms); }
    std::optional<SafeArea> safe_area() const override { return safe_area_; }

    void set_android(bool android) { android_ = android; }
    void set_dark_mode(std::optional<bool> dark) { dark_mode_ = dark; }
    void set_can_vibrate(bool can) { can_vibrate_ = can; }
    void set_safe_area(std::optional<SafeArea> area) { safe_area_ = area; }

    // Every vibration asked for, in milliseconds, in order.
    QList<int> vibrations;

    QString device_id() const override { return device_id_; }
    QStringList granted_permissions() const override { return granted_; }
    void request_runtime_permissions() override { ++permission_requests; }
    void set_granted(const QStringList &granted) { granted_ = granted; }

    int permission_requests = 0;

    // Every address the app asked to open, in order; open_url answers open_result.
    bool open_url(const QUrl &url) override
    {
        opened_urls << url.toString();
        return open_result;
    }
    QStringList opened_urls;
    bool open_result = true;

    bool has_camera_permission() const override { return camera_permission_; }
    // Records the question; the test answers it with answer_camera_permission.
    void request_camera_permission() override { ++camera_permission_requests; }
    void set_camera_permission(bool granted) { camera_permission_ = granted; }
    void answer_camera_permission(bool granted)
    {
        camera_permission_ = granted;
        emit camera_permission_answered(granted);
    }
    int camera_permission_requests = 0;

    void set_clipboard_text(const QString &text) override
    {
        clipboard_ = text;
        clipboard_writes.append(text);
    }
    QString clipboard_text() const override { return clipboard_; }
    QString downloads_dir() const override { return downloads_dir_; }
    void set_downloads_dir(const QString &dir) { downloads_dir_ = dir; }
    // Every text put on the clipboard, in order.
    QStringList clipboard_writes;

    // A window whose mode the test sets; every mode the app asked for, in order.
    bool has_window() const override { return has_window_; }
    WindowMode window_mode() const override { return window_mode_; }
    void set_window_mode(WindowMode mode) override
    {
        window_mode_ = mode;
        window_mode_changes.append(mode);
    }
    void set_has_window(bool has) { has_window_ = has; }
    void set_current_window_mode(WindowMode mode) { window_mode_ = mode; }
    QList<WindowMode> window_mode_changes;

    // Every picker the app opened; the test then chooses a file with choose_file.
    struct FilePick {
        QString title;
        QStringList patterns;
        QString label;
    };
    bool pick_file(const QString &title, const QStringList &patterns, const QString &label) override
    {
        file_picks.append({title, patterns, label});
        return true;
    }
    void choose_file(const QString &path) { emit file_picked(path); }
    QList<FilePick> file_picks;

private:
    bool android_ = false;
    bool has_window_ = true;
    WindowMode window_mode_ = WindowMode::Windowed;
    bool can_vibrate_ = false;
    std::optional<bool> dark_mode_;
    std::optional<SafeArea> safe_area_;
    QString device_id_ = QStringLiteral("device-test-1");
    QStringList granted_;
    bool camera_permission_ = true;
    QString clipboard_;
    QString downloads_dir_;
};
