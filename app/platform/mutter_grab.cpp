// GNOME's route of the exactness check: mutter's org.gnome.Mutter.ScreenCast
// on the session bus, a screen cast of the monitor (RecordMonitor, at the
// monitor's own pixels, without the pointer), whose first frame is read from
// PipeWire. mutter offers it to any program of the session, with no dialog.
#include "app/platform/pipewire_frame.h"
#include "app/platform/screen_grab.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QObject>
#include <QScreen>
#include <QTimer>

namespace app {
namespace {

const QString kService = QStringLiteral("org.gnome.Mutter.ScreenCast");
const QString kPath = QStringLiteral("/org/gnome/Mutter/ScreenCast");
const QString kSession = QStringLiteral("org.gnome.Mutter.ScreenCast.Session");
const QString kStream = QStringLiteral("org.gnome.Mutter.ScreenCast.Stream");

// How long mutter may take to answer, to start its stream, and then to send
// a frame.
constexpr int kAnswerMilliseconds = 5000;
constexpr int kStreamMilliseconds = 10000;
constexpr int kFrameMilliseconds = 10000;

// One screen cast of one monitor, until its first frame. It deletes itself
// once it has called `done`.
class Cast : public PendingGrab {
    Q_OBJECT

public:
    explicit Cast(std::function<void(ScreenGrab)> done) : PendingGrab(std::move(done)) {}

    void Start(const QString& connector)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        const QDBusMessage created = bus.call(
            QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("CreateSession"))
                << QVariantMap{},
            QDBus::Block, kAnswerMilliseconds);
        if (created.type() == QDBusMessage::ErrorMessage || created.arguments().isEmpty())
            return Fail("mutter started no screen cast: " + created.errorMessage().toStdString());
        session_ = created.arguments().value(0).value<QDBusObjectPath>().path();
        const QDBusMessage recorded = bus.call(
            QDBusMessage::createMethodCall(kService, session_, kSession, QStringLiteral("RecordMonitor"))
                << connector << QVariantMap{{QStringLiteral("cursor-mode"), QVariant::fromValue(0u)}},
            QDBus::Block, kAnswerMilliseconds);
        if (recorded.type() == QDBusMessage::ErrorMessage || recorded.arguments().isEmpty())
            return Fail("mutter does not cast the monitor: " + recorded.errorMessage().toStdString());
        const QString stream = recorded.arguments().value(0).value<QDBusObjectPath>().path();
        // Qt's D-Bus connects a signal of the bus only by the slot's name.
        if (!bus.connect(kService, stream, kStream, QStringLiteral("PipeWireStreamAdded"), this,
                         SLOT(StreamAdded(uint))))
            return Fail("cannot listen to mutter's screen cast");
        QTimer::singleShot(kStreamMilliseconds, this, [this] { Fail("mutter's screen cast did not start"); });
        bus.asyncCall(QDBusMessage::createMethodCall(kService, session_, kSession, QStringLiteral("Start")),
                      kAnswerMilliseconds);
    }

    ~Cast() override
    {
        if (!session_.isEmpty())
            QDBusConnection::sessionBus().asyncCall(
                QDBusMessage::createMethodCall(kService, session_, kSession, QStringLiteral("Stop")));
    }

private slots:
    void StreamAdded(uint node)
    {
        if (finished() || frame_ != nullptr) return;
        frame_ = PipeWireFrame::Read(node, kFrameMilliseconds, [this](gdi::Image picture, std::string why) {
            if (picture.width() == 0) return Fail("mutter's screen cast gave no picture: " + why);
            Finish({ScreenGrab::Status::Grabbed, std::move(picture), {}});
        });
    }

private:
    QString session_;
    std::unique_ptr<PipeWireFrame> frame_;
};

}  // namespace

std::unique_ptr<GrabRoute> MutterGrabRoute(QScreen& screen, std::string& why)
{
    if (!CompositorOnSessionBus(kService, "mutter", why)) return nullptr;
    if (screen.name().isEmpty()) {
        why = "the monitor has no name to give mutter";
        return nullptr;
    }
    return std::make_unique<WholeMonitorRoute>("mutter", [connector = screen.name()](std::function<void(ScreenGrab)> done) {
        (new Cast(std::move(done)))->Start(connector);
    });
}

}  // namespace app

#include "mutter_grab.moc"
