// KWin's route of the exactness check: org.kde.KWin.ScreenShot2 on the
// session bus, CaptureScreen of the monitor at its native resolution, the
// pixels written by KWin into a pipe of ours. KWin answers only programs
// whose installed desktop entry names the interface in
// X-KDE-DBUS-Restricted-Interfaces (ours does) and whose Exec is the
// running program.
#include "app/platform/screen_grab.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

namespace app {
namespace {

const QString kService = QStringLiteral("org.kde.KWin");
const QString kPath = QStringLiteral("/org/kde/KWin/ScreenShot2");
const QString kInterface = QStringLiteral("org.kde.KWin.ScreenShot2");

// How long KWin may take to answer, and then to write the picture.
constexpr int kAnswerMilliseconds = 10000;
constexpr int kPixelsMilliseconds = 10000;
// The largest picture taken: 16384 x 16384 pixels of 4 bytes.
constexpr qint64 kLargestPicture = qint64(16384) * 16384 * 4;

// QImage's formats that KWin writes: 32 bits a pixel, blue, green, red and
// alpha bytes in memory on a little-endian machine.
bool ThirtyTwoBitFormat(int format)
{
    return format == 4 /* RGB32 */ || format == 5 /* ARGB32 */ || format == 6 /* ARGB32_Premultiplied */;
}

// One CaptureScreen: the call, then the pixels read from the pipe as KWin
// writes them, without blocking the event loop. It deletes itself once it
// has called `done`.
class Capture : public PendingGrab {
public:
    Capture(const QString& output, std::function<void(ScreenGrab)> done) : PendingGrab(std::move(done))
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
            Fail(std::string("no pipe for KWin's picture: ") + std::strerror(errno));
            return;
        }
        readEnd_ = ends[0];
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CaptureScreen"));
        const QVariantMap options{
            {QStringLiteral("native-resolution"), true},
            {QStringLiteral("include-cursor"), false},
            {QStringLiteral("include-decoration"), false},
            // Our own window is what is to be grabbed.
            {QStringLiteral("hide-caller-windows"), false},
        };
        {
            // The message holds its own copy of the write end; ours is
            // closed at once, so the pipe ends once KWin has written.
            const QDBusUnixFileDescriptor writeEnd(ends[1]);
            ::close(ends[1]);
            call << output << options << QVariant::fromValue(writeEnd);
        }
        auto* watcher = new QDBusPendingCallWatcher(
            QDBusConnection::sessionBus().asyncCall(call, kAnswerMilliseconds), this);
        call = QDBusMessage();
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            Answered(*w);
        });
    }

    ~Capture() override
    {
        if (readEnd_ >= 0) ::close(readEnd_);
    }

private:
    void Answered(const QDBusPendingCall& call)
    {
        const QDBusMessage reply = call.reply();
        if (reply.type() == QDBusMessage::ErrorMessage) {
            const QString name = reply.errorName();
            if (name.endsWith(QLatin1String(".NoAuthorized")))
                return Fail("KWin does not let this program grab the screen: its desktop entry "
                            "(quelvarin.desktop, which names org.kde.KWin.ScreenShot2) is not installed "
                            "for the program that runs");
            if (name.endsWith(QLatin1String(".Cancelled"))) return Refuse("KWin's grab was cancelled");
            return Fail("KWin gave no picture: " + reply.errorMessage().toStdString());
        }
        const QVariantMap answer = qdbus_cast<QVariantMap>(reply.arguments().value(0));
        width_ = answer.value(QStringLiteral("width")).toInt();
        height_ = answer.value(QStringLiteral("height")).toInt();
        stride_ = answer.value(QStringLiteral("stride")).toInt();
        const int format = answer.value(QStringLiteral("format")).toInt();
        if (!ThirtyTwoBitFormat(format))
            return Fail("KWin's picture has pixel format " + std::to_string(format) + ", not one of 32 bits");
        if (width_ <= 0 || height_ <= 0 || width_ > 16384 || height_ > 16384 || stride_ < width_ * 4 ||
            qint64(stride_) * height_ > kLargestPicture)
            return Fail("KWin's picture has no usable size");
        bytes_.reserve(static_cast<std::size_t>(stride_) * height_);
        notifier_ = new QSocketNotifier(readEnd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
        QTimer::singleShot(kPixelsMilliseconds, this,
                           [this] { Fail("KWin did not finish writing the picture within 10 s"); });
        Read();
    }

    void Read()
    {
        if (finished()) {
            notifier_->setEnabled(false);
            return;
        }
        const std::size_t wanted = static_cast<std::size_t>(stride_) * height_;
        char chunk[1 << 16];
        while (bytes_.size() < wanted) {
            const ssize_t got = ::read(readEnd_, chunk, std::min(sizeof chunk, wanted - bytes_.size()));
            if (got > 0) {
                bytes_.insert(bytes_.end(), chunk, chunk + got);
                continue;
            }
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // more to come
            return Fail("KWin wrote " + std::to_string(bytes_.size()) + " bytes of a picture of " +
                        std::to_string(wanted));
        }
        ScreenGrab grab;
        grab.status = ScreenGrab::Status::Grabbed;
        grab.picture = gdi::Image(width_, height_);
        const gdi::PixelBuffer target = grab.picture.buffer();
        for (int y = 0; y < height_; ++y) {
            gdi::Pixel* row = target.row(y);
            std::memcpy(row, bytes_.data() + static_cast<std::size_t>(y) * stride_,
                        static_cast<std::size_t>(width_) * 4);
            // The screen's pixels are opaque whatever alpha KWin writes.
            for (int x = 0; x < width_; ++x) row[x] |= 0xFF000000u;
        }
        bytes_ = {};
        Finish(std::move(grab));
    }

    int readEnd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    int width_ = 0, height_ = 0, stride_ = 0;
    std::vector<char> bytes_;
};

}  // namespace

std::unique_ptr<GrabRoute> KWinGrabRoute(QScreen& screen, std::string& why)
{
    if (!CompositorOnSessionBus(kService, "KWin", why)) return nullptr;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // KWin offers the interface only where it composites with OpenGL.
    QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    ask << kInterface << QStringLiteral("Version");
    const QDBusMessage version = bus.call(ask, QDBus::Block, kAnswerMilliseconds);
    if (version.type() == QDBusMessage::ErrorMessage || version.arguments().isEmpty()) {
        why = "KWin offers no org.kde.KWin.ScreenShot2";
        return nullptr;
    }
    if (screen.name().isEmpty()) {
        why = "the monitor has no name to give KWin";
        return nullptr;
    }
    return std::make_unique<WholeMonitorRoute>(
        "KWin", [output = screen.name()](std::function<void(ScreenGrab)> done) { new Capture(output, std::move(done)); });
}

}  // namespace app
