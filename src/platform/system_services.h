#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

// What the app asks of the operating system. The desktop build answers from Qt; Android adds
// its own answers; tests use a recording fake.
class SystemServices : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // "Android", "Linux", "Windows", "macOS", …: the platform's own name.
    virtual QString platform_name() const = 0;
    // Readable name and version of the operating system.
    virtual QString os_name() const = 0;
    virtual bool is_android() const { return platform_name() == QLatin1String("Android"); }
    // A phone or tablet platform: the only kind whose vibrator the app drives.
    virtual bool is_mobile() const { return is_android() || platform_name() == QLatin1String("iOS"); }

    // Whether the operating system is in dark mode; empty when the platform cannot tell.
    virtual std::optional<bool> dark_mode() const { return std::nullopt; }

    // A handheld vibration operation exists at all.
    virtual bool can_vibrate() const { return false; }
    // Vibrates for the given time (at least 1 ms); does nothing where nothing can vibrate.
    virtual void vibrate(int ms) { Q_UNUSED(ms); }

    // The display's safe area: the window's size and the rectangle inside it that no notch,
    // rounded corner or system bar covers, both in window pixels.
    struct SafeArea {
        QSize window;
        QRect safe;
    };
    // Empty where the platform reports no safe area (desktops).
    virtual std::optional<SafeArea> safe_area() const { return std::nullopt; }
    // The platform's identifier of this device, sent with the push registration; empty when
    // the platform gives none.
    virtual QString device_id() const;
    // Runtime permissions the app holds ("android.permission.POST_NOTIFICATIONS", …). Only
    // Android has such permissions; elsewhere everything is held and the list is empty.
    virtual QStringList granted_permissions() const { return {}; }
    // Asks for every runtime permission the app declares. The answer is not reported: the
    // next look at granted_permissions tells.
    virtual void request_runtime_permissions() {}
    // Hands an address to the system's browser or the app registered for it; false when the
    // system refused or has nothing to open it with. Callers check the scheme first.
    virtual bool open_url(const QUrl &url)
    {
        Q_UNUSED(url);
        return false;
    }

    // The app window's mode. Exclusive full screen hides the system bars (immersive on
    // Android); ordinary full screen covers the display and leaves them.
    enum class WindowMode { Windowed, FullScreen, ExclusiveFullScreen };
    // Whether there is a window whose mode can be read and set.
    virtual bool has_window() const { return false; }
    virtual WindowMode window_mode() const { return WindowMode::Windowed; }
    virtual void set_window_mode(WindowMode mode) { Q_UNUSED(mode); }

    // The camera permission. Only Android asks the user; elsewhere it is always held.
    virtual bool has_camera_permission() const { return true; }
    // Shows the system's question; the answer comes as camera_permission_answered.
    virtual void request_camera_permission() { emit camera_permission_answered(true); }

    // The shared Downloads folder that exported files go to; empty where the app keeps its
    // exports in its own data folder (every desktop).
    virtual QString downloads_dir() const { return {}; }

    // The system clipboard's plain text; where there is none, nothing is kept.
    virtual void set_clipboard_text(const QString &text) { Q_UNUSED(text); }
    virtual QString clipboard_text() const { return {}; }

    // The platform's picker for one existing file, showing the files that match the patterns
    // ("*.png") under a label. It does not wait: the chosen path comes as file_picked, and
    // nothing comes when the user cancels. False where no picker is installed.
    using FilePicker = std::function<bool(const QString &title, const QStringList &patterns, const QString &label,
                                          std::function<void(const QString &path)> chosen)>;
    virtual bool pick_file(const QString &title, const QStringList &patterns, const QString &label);
    // The picker lives with the widgets: the composition root installs it.
    void set_file_picker(FilePicker picker) { file_picker_ = std::move(picker); }

signals:
    void camera_permission_answered(bool granted);
    void file_picked(const QString &path);

private:
    FilePicker file_picker_;
};

class NativeSystemServices final : public SystemServices {
    Q_OBJECT
public:
    using SystemServices::SystemServices;

    QString platform_name() const override;
    QString os_name() const override;
    bool can_vibrate() const override;
    void vibrate(int ms) override;
    std::optional<SafeArea> safe_area() const override;
    std::optional<bool> dark_mode() const override;
    bool open_url(const QUrl &url) override;
    bool has_window() const override;
    WindowMode window_mode() const override;
    void set_window_mode(WindowMode mode) override;

    void set_clipboard_text(const QString &text) override;
    QString clipboard_text() const override;
#if defined(Q_OS_ANDROID)
    QString downloads_dir() const override;
    bool has_camera_permission() const override;
    void request_camera_permission() override;
#endif
};
