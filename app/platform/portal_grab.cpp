// The desktop portal's route of the exactness check: a screen cast of one
// monitor through org.freedesktop.portal.ScreenCast (CreateSession,
// SelectSources, Start), whose frames are read from PipeWire through the
// connection the portal opens for us (OpenPipeWireRemote). It serves
// desktops that offer no route of their own to a program, sway's among
// them through xdg-desktop-portal-wlr, and X11 programs on a Wayland
// desktop. The desktop may ask the user which monitor to share; the session
// lasts as long as the check, so that it asks once.
#include "app/platform/pipewire_frame.h"
#include "app/platform/platform_name.h"
#include "app/platform/screen_grab.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <vector>

namespace app {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");

// How long the portal may take to answer a call; to answer a request that
// needs no one; to answer Start, for which the desktop may ask the user; and
// how long the cast then has to send a frame.
constexpr int kAnswerMilliseconds = 10000;
constexpr int kRequestMilliseconds = 10000;
constexpr int kUserMilliseconds = 120000;
constexpr int kFrameMilliseconds = 10000;

// The portal's sources and cursor modes, as bits.
constexpr uint kMonitorSource = 1;
constexpr uint kHiddenCursor = 1;

// A property of the screen cast portal; empty, with `error` saying why,
// where the portal does not answer.
QVariant PortalProperty(const QString& name, std::string* error = nullptr)
{
    QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    ask << kScreenCast << name;
    const QDBusMessage answer = QDBusConnection::sessionBus().call(ask, QDBus::Block, kAnswerMilliseconds);
    if (answer.type() == QDBusMessage::ErrorMessage || answer.arguments().isEmpty()) {
        if (error != nullptr) *error = answer.errorMessage().toStdString();
        return {};
    }
    return answer.arguments().value(0).value<QDBusVariant>().variant();
}

// A stream of the portal's answer to Start: its PipeWire node and, where the
// portal says, where the monitor lies on the desktop.
struct CastStream {
    uint node = 0;
    bool placed = false;
    QPoint position;
};

// The streams of Start's answer, a(ua{sv}); none where it has another shape.
std::vector<CastStream> StreamsOf(const QVariant& value)
{
    std::vector<CastStream> streams;
    if (!value.canConvert<QDBusArgument>()) return streams;
    const QDBusArgument list = value.value<QDBusArgument>();
    if (list.currentSignature() != QLatin1String("a(ua{sv})")) return streams;
    list.beginArray();
    while (!list.atEnd()) {
        CastStream stream;
        QVariantMap properties;
        list.beginStructure();
        list >> stream.node >> properties;
        list.endStructure();
        const QVariant position = properties.value(QStringLiteral("position"));
        if (position.canConvert<QDBusArgument>()) {
            const QDBusArgument pair = position.value<QDBusArgument>();
            if (pair.currentSignature() == QLatin1String("(ii)")) {
                int x = 0, y = 0;
                pair.beginStructure();
                pair >> x >> y;
                pair.endStructure();
                stream.placed = true;
                stream.position = {x, y};
            }
        }
        streams.push_back(stream);
    }
    list.endArray();
    return streams;
}

// One screen cast through the portal, from its session to its frames. The
// route owns it; a grab asked for before the cast has started waits for it.
class PortalCast : public QObject {
    Q_OBJECT

public:
    using Done = std::function<void(ScreenGrab)>;

    // `scaled`, when not empty, is the monitor's size in the desktop's
    // logical pixels where that differs from its mode: a portal that hands
    // back a picture of that size has scaled it, and cannot tell whether
    // every pixel arrived. `position` is the monitor's place on the
    // desktop, where the portal names one.
    PortalCast(QSize scaled, QPoint position) : scaled_(scaled), position_(position) {}

    ~PortalCast() override
    {
        if (!session_.isEmpty())
            QDBusConnection::sessionBus().asyncCall(
                QDBusMessage::createMethodCall(kService, session_, kSession, QStringLiteral("Close")));
    }

    void Grab(Done done)
    {
        if (!failure_.why.empty()) return Answer(std::move(done), failure_);
        waiting_.push_back(std::move(done));
        if (stage_ == Stage::Idle) CreateSession();
        else if (stage_ == Stage::Started && frame_ == nullptr) ReadFrame();
    }

private slots:
    void Response(uint response, const QVariantMap& results)
    {
        if (request_.isEmpty()) return;
        QDBusConnection::sessionBus().disconnect(kService, request_, kRequest, QStringLiteral("Response"), this,
                                                 SLOT(Response(uint, QVariantMap)));
        request_.clear();
        ++answered_;
        // 1: the user said no; 2: anything else that ended the request.
        if (response == 1) return Stop(ScreenGrab::Status::Refused, "the user did not share the monitor");
        if (response != 0) return Stop(ScreenGrab::Status::Failed, "the desktop portal ended the screen cast");
        switch (stage_) {
        case Stage::Creating: {
            const QVariant handle = results.value(QStringLiteral("session_handle"));
            session_ = handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path() : handle.toString();
            if (session_.isEmpty()) return Stop(ScreenGrab::Status::Failed, "the desktop portal gave no session");
            return SelectSources();
        }
        case Stage::Selecting: return StartCast();
        case Stage::Starting: return Started(results);
        default: return;
        }
    }

private:
    enum class Stage { Idle, Creating, Selecting, Starting, Started };

    static void Answer(Done done, ScreenGrab grab)
    {
        QMetaObject::invokeMethod(
            qApp, [done = std::move(done), grab = std::move(grab)]() mutable { done(std::move(grab)); },
            Qt::QueuedConnection);
    }

    // A new request: its handle_token, and the Response signal of the path
    // the portal gives it listened to before the call is made.
    QVariantMap Request(QVariantMap options, int boundMilliseconds)
    {
        static std::atomic<int> count{0};
        const QString token = QStringLiteral("quelvarin_%1_%2").arg(::getpid()).arg(++count);
        QString sender = QDBusConnection::sessionBus().baseService().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        request_ = kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
        QDBusConnection::sessionBus().connect(kService, request_, kRequest, QStringLiteral("Response"), this,
                                              SLOT(Response(uint, QVariantMap)));
        const int asked = answered_;
        QTimer::singleShot(boundMilliseconds, this, [this, asked, boundMilliseconds] {
            if (answered_ == asked && !request_.isEmpty())
                Stop(ScreenGrab::Status::Failed, "the desktop portal did not answer within " +
                                                     std::to_string(boundMilliseconds / 1000) + " s");
        });
        options.insert(QStringLiteral("handle_token"), token);
        return options;
    }

    // Calls `method` of the screen cast portal; false, with the cast
    // stopped, where the portal refuses the call.
    bool Call(const QString& method, const QVariantList& arguments)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kScreenCast, method);
        call.setArguments(arguments);
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kAnswerMilliseconds);
        if (reply.type() != QDBusMessage::ErrorMessage) return true;
        Stop(ScreenGrab::Status::Failed,
             "the desktop portal refused " + method.toStdString() + ": " + reply.errorMessage().toStdString());
        return false;
    }

    void CreateSession()
    {
        stage_ = Stage::Creating;
        const QVariantMap options = Request(
            {{QStringLiteral("session_handle_token"), QStringLiteral("quelvarin_%1").arg(::getpid())}},
            kRequestMilliseconds);
        Call(QStringLiteral("CreateSession"), {options});
    }

    void SelectSources()
    {
        stage_ = Stage::Selecting;
        QVariantMap wanted{{QStringLiteral("types"), QVariant::fromValue(kMonitorSource)},
                           {QStringLiteral("multiple"), false}};
        if ((PortalProperty(QStringLiteral("AvailableCursorModes")).toUInt() & kHiddenCursor) != 0)
            wanted.insert(QStringLiteral("cursor_mode"), QVariant::fromValue(kHiddenCursor));
        const QVariantMap options = Request(wanted, kRequestMilliseconds);
        Call(QStringLiteral("SelectSources"), {QVariant::fromValue(QDBusObjectPath(session_)), options});
    }

    void StartCast()
    {
        stage_ = Stage::Starting;
        const QVariantMap options = Request({}, kUserMilliseconds);
        Call(QStringLiteral("Start"), {QVariant::fromValue(QDBusObjectPath(session_)), QString(), options});
    }

    void Started(const QVariantMap& results)
    {
        const std::vector<CastStream> streams = StreamsOf(results.value(QStringLiteral("streams")));
        if (streams.size() != 1) return Stop(ScreenGrab::Status::Failed, "the desktop portal cast no single monitor");
        const CastStream& stream = streams.front();
        if (stream.placed && stream.position != position_)
            return Stop(ScreenGrab::Status::Failed,
                        "the monitor shared lies at " + std::to_string(stream.position.x()) + "," +
                            std::to_string(stream.position.y()) + " on the desktop, this one at " +
                            std::to_string(position_.x()) + "," + std::to_string(position_.y()) +
                            ": share this monitor when the desktop asks");
        node_ = stream.node;
        stage_ = Stage::Started;
        ReadFrame();
    }

    // The next frame, read through a PipeWire connection of the portal's.
    void ReadFrame()
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kScreenCast, QStringLiteral("OpenPipeWireRemote"));
        call << QVariant::fromValue(QDBusObjectPath(session_)) << QVariantMap{};
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kAnswerMilliseconds);
        const QDBusUnixFileDescriptor remote = reply.arguments().value(0).value<QDBusUnixFileDescriptor>();
        const int fd = remote.isValid() ? ::fcntl(remote.fileDescriptor(), F_DUPFD_CLOEXEC, 3) : -1;
        if (reply.type() == QDBusMessage::ErrorMessage || fd < 0)
            return Stop(ScreenGrab::Status::Failed, "the desktop portal opened no PipeWire connection");
        frame_ = PipeWireFrame::Read(
            node_, kFrameMilliseconds,
            [self = QPointer<PortalCast>(this)](gdi::Image picture, std::string why) {
                if (self != nullptr) self->Framed(std::move(picture), std::move(why));
            },
            fd);
    }

    void Framed(gdi::Image picture, std::string why)
    {
        frame_.reset();
        if (picture.width() == 0) return Stop(ScreenGrab::Status::Failed, "the screen cast gave no picture: " + why);
        if (!scaled_.isEmpty() && picture.width() == scaled_.width() && picture.height() == scaled_.height())
            return Stop(ScreenGrab::Status::Failed,
                        "the desktop portal's picture is " + std::to_string(picture.width()) + " x " +
                            std::to_string(picture.height()) +
                            " pixels, the monitor's logical size: it is scaled, so it cannot tell whether "
                            "every pixel arrived");
        std::vector<Done> waiting = std::move(waiting_);
        waiting_.clear();
        for (Done& done : waiting) Answer(std::move(done), {ScreenGrab::Status::Grabbed, picture, {}});
    }

    // Ends the cast: every grab waiting, and every grab after, gets `why`.
    void Stop(ScreenGrab::Status status, std::string why)
    {
        if (!request_.isEmpty()) {
            QDBusConnection::sessionBus().disconnect(kService, request_, kRequest, QStringLiteral("Response"), this,
                                                     SLOT(Response(uint, QVariantMap)));
            request_.clear();
        }
        frame_.reset();
        failure_ = {status, {}, std::move(why)};
        std::vector<Done> waiting = std::move(waiting_);
        waiting_.clear();
        for (Done& done : waiting) Answer(std::move(done), failure_);
    }

    QSize scaled_;
    QPoint position_;
    Stage stage_ = Stage::Idle;
    QString request_, session_;
    int answered_ = 0;
    uint node_ = 0;
    std::unique_ptr<PipeWireFrame> frame_;
    std::vector<Done> waiting_;
    ScreenGrab failure_;
};

}  // namespace

std::unique_ptr<GrabRoute> PortalGrabRoute(QScreen& screen, std::string& why)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) {
        why = "no session bus";
        return nullptr;
    }
    // The portal usually starts when first asked.
    if (!bus.interface()->isServiceRegistered(kService).value() &&
        !bus.interface()->activatableServiceNames().value().contains(kService)) {
        why = "no desktop portal on the session bus";
        return nullptr;
    }
    std::string error;
    const QVariant sources = PortalProperty(QStringLiteral("AvailableSourceTypes"), &error);
    if (!sources.isValid()) {
        why = "the desktop portal offers no screen casts" + (error.empty() ? std::string() : ": " + error);
        return nullptr;
    }
    if ((sources.toUInt() & kMonitorSource) == 0) {
        why = "the desktop portal casts no monitors";
        return nullptr;
    }
    // On Wayland the program knows the monitor's mode and its logical size.
    // A frame of another size is judged by the comparison (a desktop may
    // show one row fewer than the mode), but one of the logical size is a
    // scaled picture. An X11 program on a Wayland desktop sees the monitor
    // at the size Xwayland gives it, which the comparison judges too.
    const MonitorMode mode = ModeOfMonitor(screen);
    const QSize logical = screen.geometry().size();
    const bool scaledDiffers = OnWayland() && logical != QSize(mode.width, mode.height);
    // The route owns the cast, which is deleted from the event loop, where
    // its D-Bus signals arrive.
    const std::shared_ptr<PortalCast> cast(new PortalCast(scaledDiffers ? logical : QSize(), screen.geometry().topLeft()),
                                           [](PortalCast* c) { c->deleteLater(); });
    return std::make_unique<WholeMonitorRoute>(
        "desktop portal", [cast](std::function<void(ScreenGrab)> done) { cast->Grab(std::move(done)); });
}

}  // namespace app

#include "portal_grab.moc"
