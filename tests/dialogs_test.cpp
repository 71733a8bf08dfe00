// The Change text, Welcome and About dialogs as a user drives them: keys,
// clicks, the texts shown, and the captions left in the display settings.
#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include "app/dialogs/about_box.h"
#include "app/dialogs/dialogs.h"
#include "app/dialogs/text_dialog.h"
#include "app/dialogs/welcome_dialog.h"
#include "modal_dialogs.h"
#include "render/display_settings.h"

using app::CAboutBox;
using app::CTextDialog;
using app::CWelcomeDialog;

using modal_dialogs::RejectAllModals;
using modal_dialogs::WhenOpen;

namespace {

// Looks up a descendant widget of type T by object name; findChild searches recursively by
// default. A miss aborts the whole run through qFatal instead of returning null, so every caller
// can use the pointer without a check, and a renamed control shows up at once as "no child
// <name>".
template <class T>
T* Child(QWidget* parent, const char* name)
{
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    if (!child) qFatal("no child %s", name);
    return child;
}

// Types characters as key presses carrying their text, so characters beyond
// Latin-1 reach the edit as a keyboard would send them. '\b' is Backspace.
void Type(QWidget* widget, const QString& text)
{
    // Each character is sent as its own key click. Backspace goes as a real key with no text, so
    // the edit deletes a character instead of inserting '\b'. Every other character goes as
    // Key_unknown carrying its text, so the edit inserts it whatever its key code would be; this
    // is how the euro sign and Ω rows reach the edit.
    for (const QChar c : text) {
        if (c == QLatin1Char('\b'))
            QTest::keyClick(widget, Qt::Key_Backspace);
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Replaces an edit's whole text by typing, as a user who selects all and types.
void Retype(QLineEdit* edit, const QString& text)
{
    // Focus comes first so that the selection and the key events land in this edit. The Backspace
    // removes the whole selection, so a step with empty text, such as "top=", leaves the edit
    // empty.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    Type(edit, text);
}

// Copies a std::string caption byte for byte into a QByteArray, so QTEST and QCOMPARE compare and
// print raw caption bytes such as 0x80 and 0xA9 with no text decoding in between.
QByteArray Bytes(const std::string& s) { return QByteArray::fromStdString(s); }

// Names the three dialogs as a data column for the table-driven tests; the Q_DECLARE_METATYPE
// below lets QtTest store it in a row.
enum class Dialog { ChangeText, Welcome, About };

// Builds a dialog without running it, so the layout tests can inspect its geometry. The caller
// owns the result and wraps it in a QScopedPointer. The final nullptr is reached only for a value
// outside the enum.
QDialog* MakeDialog(Dialog which)
{
    switch (which) {
    case Dialog::ChangeText: return new CTextDialog;
    case Dialog::Welcome: return new CWelcomeDialog;
    case Dialog::About: return new CAboutBox;
    }
    return nullptr;
}

// Opens a dialog through the same entry points the program uses, so modality and placement are the
// ones those functions give it.
void RunDialog(Dialog which, QWidget* owner)
{
    switch (which) {
    case Dialog::ChangeText: app::RunChangeTextDialog(owner); break;
    case Dialog::Welcome: app::RunWelcomeDialog(owner); break;
    case Dialog::About: app::RunAboutBox(owner); break;
    }
}

}  // namespace

// Registers Dialog with Qt's meta-type system. Without it, addColumn<Dialog> and QFETCH(Dialog,
// ...) would not compile.
Q_DECLARE_METATYPE(Dialog)

class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Each slot ending in _data fills a table, and QtTest runs the slot of the same name once per
    // row, calling init before each row and cleanup after it.
    void changeTextSequences_data();
    void changeTextSequences();
    void changeTextOpensWithCaptionsAndFocusOnOk();
    void changeTextTabOrder();
    void editRefusesWhatDoesNotFit_data();
    void editRefusesWhatDoesNotFit();
    void longCaptionsFromFile();
    void defaultWithOverlongCaptionShowsMessageAndGoesOn();

    void welcomeResult_data();
    void welcomeResult();
    void welcomeTexts();
    void aboutTexts();
    void aboutDismissed_data();
    void aboutDismissed();

    void modalAndCentred_data();
    void modalAndCentred();
    void layoutFitsAndDoesNotOverlap_data();
    void layoutFitsAndDoesNotOverlap();
    void layoutFollowsFont_data();
    void layoutFollowsFont();
};

// No icon is set here: the program sets its own at start-up, and the
// start-up tests check that the dialogs show it.
void DialogsTest::initTestCase() { QVERIFY(QApplication::windowIcon().isNull()); }

void DialogsTest::init() { render::Settings() = render::DisplaySettings{}; }

// Fails the test if a modal dialog is still open when it finishes. Each WhenOpen callback must
// therefore end with a step that closes its dialog.
void DialogsTest::cleanup() { QVERIFY(!QApplication::activeModalWidget()); }

// Each step: "top=TEXT" or "bottom=TEXT" (select all, type), or a button or key:
// "OK", "Cancel", "Default", "SetDefault", "Escape", "Return", "Close".
void DialogsTest::changeTextSequences_data()
{
    // Each row has the captions set before the dialog opens, the user steps, and the four captions
    // expected in the settings afterwards: the current top and bottom captions and the two
    // defaults.
    QTest::addColumn<QByteArray>("top");
    QTest::addColumn<QByteArray>("bottom");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QByteArray>("expectedTop");
    QTest::addColumn<QByteArray>("expectedBottom");
    QTest::addColumn<QByteArray>("expectedDefaultTop");
    QTest::addColumn<QByteArray>("expectedDefaultBottom");

    // These equal the defaults left by init. Rows that expect them as defaults check that the
    // defaults were left alone.
    const QByteArray initialTop = "Quelvarin";
    const QByteArray initialBottom = "\xA9Vorandelkisto";

    // Default fills the edits with the default captions, and OK then stores them as the current
    // captions.
    QTest::newRow("Default then OK: the captions become the defaults")
        << QByteArray("Hello") << QByteArray("World") << QStringList{"Default", "OK"}
        << initialTop << initialBottom << initialTop << initialBottom;
    // Default writes the defaults into the settings straight away, so the Cancel that follows does
    // not bring back "Hello" and "World".
    QTest::newRow("edit, Default, Cancel: the defaults stay although Cancel closed")
        << QByteArray("Hello") << QByteArray("World") << QStringList{"top=Typed", "Default", "Cancel"}
        << initialTop << initialBottom << initialTop << initialBottom;
    // SetDefault stores the edits' texts both as the captions and as the new defaults at once, and
    // Cancel does not undo it.
    QTest::newRow("Set as default with Title and Line, then Cancel")
        << initialTop << initialBottom << QStringList{"top=Title", "bottom=Line", "SetDefault", "Cancel"}
        << QByteArray("Title") << QByteArray("Line") << QByteArray("Title") << QByteArray("Line");
    QTest::newRow("typing then Cancel: nothing changes")
        << QByteArray("Hello") << QByteArray("World") << QStringList{"top=Title", "bottom=Line", "Cancel"}
        << QByteArray("Hello") << QByteArray("World") << initialTop << initialBottom;
    QTest::newRow("typing then Escape: nothing changes")
        << QByteArray("Hello") << QByteArray("World") << QStringList{"top=Title", "Escape"}
        << QByteArray("Hello") << QByteArray("World") << initialTop << initialBottom;
    QTest::newRow("typing then closing the window: nothing changes")
        << QByteArray("Hello") << QByteArray("World") << QStringList{"bottom=Line", "Close"}
        << QByteArray("Hello") << QByteArray("World") << initialTop << initialBottom;
    QTest::newRow("typing then OK")
        << initialTop << initialBottom << QStringList{"top=Hello", "bottom=World", "OK"}
        << QByteArray("Hello") << QByteArray("World") << initialTop << initialBottom;
    QTest::newRow("Return in an edit is OK")
        << initialTop << initialBottom << QStringList{"top=Hello", "Return"}
        << QByteArray("Hello") << initialBottom << initialTop << initialBottom;
    // The typed euro sign, U+20AC, ends up as the single byte 0x80 in the stored caption.
    QTest::newRow("the euro sign is stored as byte 0x80")
        << initialTop << initialBottom << QStringList{"top=5 \u20AC", "OK"}
        << QByteArray("5 \x80") << initialBottom << initialTop << initialBottom;
    // Default puts the default bottom caption, which starts with byte 0xA9, into the edits. The
    // top edit is then retyped with © and OK, and the © comes back as that same byte 0xA9.
    QTest::newRow("the copyright sign comes back as byte 0xA9")
        << QByteArray("x") << QByteArray("y") << QStringList{"Default", "top=\u00A9 Me", "OK"}
        << QByteArray("\xA9 Me") << initialBottom << initialTop << initialBottom;
    // Empty captions are accepted on OK. An empty QByteArray compares equal to the bytes of an
    // empty std::string.
    QTest::newRow("empty captions")
        << initialTop << initialBottom << QStringList{"top=", "bottom=", "OK"}
        << QByteArray() << QByteArray() << initialTop << initialBottom;
}

// Sets the starting captions, plays the row's steps inside the dialog once it is open, then checks
// the four captions in the settings.
void DialogsTest::changeTextSequences()
{
    QFETCH(QByteArray, top);
    QFETCH(QByteArray, bottom);
    QFETCH(QStringList, steps);
    // toStdString keeps the raw bytes, so a byte such as 0xA9 reaches the settings unchanged.
    render::Settings().topCaption = top.toStdString();
    render::Settings().bottomCaption = bottom.toStdString();

    bool closed = false;
    // The callback is registered before RunChangeTextDialog, and it acts on the dialog only once
    // the dialog is open.
    WhenOpen<CTextDialog>([&](CTextDialog* dialog) {
        for (const QString& step : steps) {
            // mid(4) and mid(7) remove the "top=" and "bottom=" prefixes. A step not listed here
            // fails the row, so a typo in the table cannot pass silently.
            if (step.startsWith(QLatin1String("top=")))
                Retype(Child<QLineEdit>(dialog, "topText"), step.mid(4));
            else if (step.startsWith(QLatin1String("bottom=")))
                Retype(Child<QLineEdit>(dialog, "bottomText"), step.mid(7));
            else if (step == QLatin1String("OK"))
                QTest::mouseClick(Child<QPushButton>(dialog, "ok"), Qt::LeftButton);
            else if (step == QLatin1String("Cancel"))
                QTest::mouseClick(Child<QPushButton>(dialog, "cancel"), Qt::LeftButton);
            else if (step == QLatin1String("Default"))
                QTest::mouseClick(Child<QPushButton>(dialog, "default"), Qt::LeftButton);
            else if (step == QLatin1String("SetDefault"))
                QTest::mouseClick(Child<QPushButton>(dialog, "setDefault"), Qt::LeftButton);
            else if (step == QLatin1String("Escape"))
                QTest::keyClick(dialog->focusWidget(), Qt::Key_Escape);
            else if (step == QLatin1String("Return"))
                QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
            else if (step == QLatin1String("Close"))
                dialog->close();
            else
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
        // Read right after the last step. Every row ends with OK, Cancel, Escape, Return or Close,
        // and each of these must have hidden the dialog by this point.
        closed = !dialog->isVisible();
    });
    app::RunChangeTextDialog(nullptr);

    QVERIFY(closed);
    const render::DisplaySettings& settings = render::Settings();
    // QTEST compares each value with the named column of the current row.
    QTEST(Bytes(settings.topCaption), "expectedTop");
    QTEST(Bytes(settings.bottomCaption), "expectedBottom");
    QTEST(Bytes(settings.defaultTopCaption), "expectedDefaultTop");
    QTEST(Bytes(settings.defaultBottomCaption), "expectedDefaultBottom");
}

// The dialog opens with the current captions, OK as the default button and the focus on OK, so
// pressing Return at once accepts.
void DialogsTest::changeTextOpensWithCaptionsAndFocusOnOk()
{
    QString top, bottom, title;
    QWidget* focus = nullptr;
    QPushButton* ok = nullptr;
    WhenOpen<CTextDialog>([&](CTextDialog* dialog) {
        title = dialog->windowTitle();
        top = Child<QLineEdit>(dialog, "topText")->text();
        bottom = Child<QLineEdit>(dialog, "bottomText")->text();
        focus = dialog->focusWidget();
        ok = Child<QPushButton>(dialog, "ok");
        QVERIFY(ok->isDefault());
        // reject closes the dialog without storing anything, which lets the run call return.
        dialog->reject();
    });
    app::RunChangeTextDialog(nullptr);

    QCOMPARE(title, QStringLiteral("Change text"));
    // init left the defaults in place, so the edits show them.
    QCOMPARE(top, QStringLiteral("Quelvarin"));
    QCOMPARE(bottom, QStringLiteral("\u00A9Vorandelkisto"));
    QVERIFY(focus);
    QCOMPARE(focus, ok);
}

void DialogsTest::changeTextTabOrder()
{
    QStringList visited;
    WhenOpen<CTextDialog>([&](CTextDialog* dialog) {
        visited << dialog->focusWidget()->objectName();
        // Six Tabs starting at OK must come back to OK. This shows the cycle has exactly six
        // stops, in the order listed below.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
            visited << dialog->focusWidget()->objectName();
        }
        dialog->reject();
    });
    app::RunChangeTextDialog(nullptr);

    QCOMPARE(visited, (QStringList{"ok", "cancel", "topText", "bottomText", "default", "setDefault", "ok"}));
}

// How an edit takes typing and pasting at and beyond its limit. "keys" is typed
// ('\b' is Backspace); "paste" is then pasted from the clipboard when not empty.
void DialogsTest::editRefusesWhatDoesNotFit_data()
{
    // Columns: which edit to use, the caption it starts with, the keys typed at its end, the text
    // pasted afterwards, and the text the edit must show.
    QTest::addColumn<QByteArray>("edit");
    QTest::addColumn<QByteArray>("caption");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("paste");
    QTest::addColumn<QString>("expected");

    const QString twenty = QStringLiteral("ABCDEFGHIJKLMNOPQRST");
    // These rows set the limits: 10 characters for the top edit and 15 for the bottom edit.
    QTest::newRow("top: the tenth character is taken")
        << QByteArray("topText") << QByteArray("123456789") << "0" << QString() << "1234567890";
    QTest::newRow("top: the eleventh character is refused")
        << QByteArray("topText") << QByteArray("1234567890") << "X" << QString() << "1234567890";
    QTest::newRow("bottom: the fifteenth character is taken")
        << QByteArray("bottomText") << QByteArray("12345678901234") << "5" << QString()
        << "123456789012345";
    QTest::newRow("bottom: the sixteenth character is refused")
        << QByteArray("bottomText") << QByteArray("123456789012345") << "X" << QString()
        << "123456789012345";
    // Ω has no Windows-1252 byte, so the edit refuses it even though there is room.
    QTest::newRow("a Greek letter has no Windows-1252 byte and is refused")
        << QByteArray("topText") << QByteArray("abc") << "\u03A9" << QString() << "abc";
    QTest::newRow("the euro sign has a Windows-1252 byte and is taken")
        << QByteArray("topText") << QByteArray("abc") << "\u20AC" << QString() << "abc\u20AC";
    // A caption loaded with more characters than the limit is shown whole; the limit only stops
    // the user from adding to it.
    QTest::newRow("a loaded 20-character caption refuses one more")
        << QByteArray("bottomText") << QByteArray(twenty.toLatin1()) << "X" << QString() << twenty;
    QTest::newRow("a loaded 20-character caption can be shortened")
        << QByteArray("bottomText") << QByteArray(twenty.toLatin1()) << "\b\b" << QString()
        << twenty.left(18);
    // Seven Backspaces take 20 characters down to 13, "ABCDEFGHIJKLM". Then x and y bring it to
    // the limit of 15, and z is refused.
    QTest::newRow("after shortening below the limit it takes typing up to the limit")
        << QByteArray("bottomText") << QByteArray(twenty.toLatin1()) << "\b\b\b\b\b\b\bxyz" << QString()
        << twenty.left(13) + "xy";
    // "abc" leaves room for 7 more characters up to the limit of 10, so only "ABCDEFG" of the
    // pasted text is kept.
    QTest::newRow("pasting keeps what fits")
        << QByteArray("topText") << QByteArray("abc") << QString() << twenty << "abcABCDEFG";
    QTest::newRow("pasting into a full edit is refused")
        << QByteArray("topText") << QByteArray("1234567890") << QString() << "XY" << "1234567890";
    // The whole paste is refused, including d and e, which would fit, because of the one character
    // outside Windows-1252.
    QTest::newRow("pasting a character outside Windows-1252 is refused whole")
        << QByteArray("topText") << QByteArray("abc") << QString() << "d\u4E2De" << "abc";
    // U+1F600 takes two UTF-16 code units (a surrogate pair) and has no Windows-1252 byte.
    QTest::newRow("pasting a character beyond the 16-bit range is refused")
        << QByteArray("topText") << QByteArray("abc") << QString() << "\U0001F600" << "abc";
}

void DialogsTest::editRefusesWhatDoesNotFit()
{
    QFETCH(QByteArray, edit);
    QFETCH(QByteArray, caption);
    QFETCH(QString, keys);
    QFETCH(QString, paste);
    (edit == "topText" ? render::Settings().topCaption : render::Settings().bottomCaption) =
        caption.toStdString();

    QString shown;
    WhenOpen<CTextDialog>([&](CTextDialog* dialog) {
        // The row's edit column names the object to find.
        auto* lineEdit = Child<QLineEdit>(dialog, edit.constData());
        lineEdit->setFocus();
        // Moves the cursor to the end without selecting, so typed keys are added after the caption
        // instead of replacing text or landing elsewhere.
        lineEdit->end(false);
        Type(lineEdit, keys);
        if (!paste.isEmpty()) {
            // paste() reads the application clipboard, so the text is placed there first.
            QApplication::clipboard()->setText(paste);
            lineEdit->paste();
        }
        shown = lineEdit->text();
        // reject stores nothing; only the text the edit showed is checked.
        dialog->reject();
    });
    app::RunChangeTextDialog(nullptr);

    QTEST(shown, "expected");
}

// A settings file can bring in captions longer than the limits: 20 characters
// at the bottom and 12 at the top.
void DialogsTest::longCaptionsFromFile()
{
    // Two characters over the top limit of 10 and five over the bottom limit of 15. The size
    // checks make sure the strings really have these lengths.
    const std::string loadedTop = "Twelve chars";
    const std::string loadedBottom = "Twenty characters!!!";
    QCOMPARE(loadedTop.size(), 12u);
    QCOMPARE(loadedBottom.size(), 20u);
    render::Settings().topCaption = loadedTop;
    render::Settings().bottomCaption = loadedBottom;

    // Records each message box that opens so the messages can be checked after the run.
    struct Message {
        QString title, text;
        QMessageBox::Icon icon;
    };
    QList<Message> messages;
    // Sets up the handler again before each OK click that is expected to bring up a message.
    auto closeNextMessage = [&messages] {
        WhenOpen<QMessageBox>([&messages](QMessageBox* box) {
            messages.append({box->windowTitle(), box->text(), box->icon()});
            // Return closes the box and gives control back to the dialog that is still open.
            QTest::keyClick(box, Qt::Key_Return);
        });
    };

    QString shownTop, shownBottom;
    QString focusAfterFirst, selectedAfterFirst, focusAfterSecond, selectedAfterSecond;
    bool openAfterFirst = false, openAfterSecond = false;
    WhenOpen<CTextDialog>([&](CTextDialog* dialog) {
        auto* top = Child<QLineEdit>(dialog, "topText");
        auto* bottom = Child<QLineEdit>(dialog, "bottomText");
        auto* ok = Child<QPushButton>(dialog, "ok");
        shownTop = top->text();
        shownBottom = bottom->text();

        // First OK: the bottom caption is checked first. It gets the 15-character message, the
        // focus, and its whole text selected, and the dialog stays open.
        closeNextMessage();
        QTest::mouseClick(ok, Qt::LeftButton);
        openAfterFirst = dialog->isVisible();
        focusAfterFirst = dialog->focusWidget()->objectName();
        selectedAfterFirst = bottom->selectedText();

        // The user shortens the bottom caption to 15 characters and tries again.
        bottom->end(false);
        // Five Backspaces take 20 characters to 15, "Twenty characte", which is exactly the bottom
        // limit.
        Type(bottom, QStringLiteral("\b\b\b\b\b"));
        closeNextMessage();
        // Second OK: the bottom caption now fits, so the over-long top caption gets the
        // 10-character message, the focus and the selection.
        QTest::mouseClick(ok, Qt::LeftButton);
        openAfterSecond = dialog->isVisible();
        focusAfterSecond = dialog->focusWidget()->objectName();
        selectedAfterSecond = top->selectedText();

        // Cancel after the two failed OKs closes the dialog.
        QTest::mouseClick(Child<QPushButton>(dialog, "cancel"), Qt::LeftButton);
    });
    app::RunChangeTextDialog(nullptr);

    QCOMPARE(shownTop, QString::fromStdString(loadedTop));
    QCOMPARE(shownBottom, QString::fromStdString(loadedBottom));

    // Both messages use the program's title and the warning icon is checked on the first. The text
    // names the limit of the edit that failed.
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages[0].title, QStringLiteral("quelvarin"));
    QCOMPARE(messages[0].text, QStringLiteral("Please enter no more than 15 characters."));
    QCOMPARE(messages[0].icon, QMessageBox::Warning);
    QVERIFY(openAfterFirst);
    QCOMPARE(focusAfterFirst, QStringLiteral("bottomText"));
    QCOMPARE(selectedAfterFirst, QString::fromStdString(loadedBottom));

    QCOMPARE(messages[1].title, QStringLiteral("quelvarin"));
    QCOMPARE(messages[1].text, QStringLiteral("Please enter no more than 10 characters."));
    QVERIFY(openAfterSecond);
    QCOMPARE(focusAfterSecond, QStringLiteral("topText"));
    QCOMPARE(selectedAfterSecond, QString::fromStdString(loadedTop));

    // Cancel keeps what the failed OK had already taken: the shortened bottom caption.
    QCOMPARE(Bytes(render::Settings().bottomCaption), QByteArray("Twenty characte"));
    // The top caption was refused, so it keeps the 12 characters it was loaded with.
    QCOMPARE(Bytes(render::Settings().topCaption), QByteArray::fromStdString(loadedTop));
}

// Default with an over-long loaded caption: the length message shows, and the
// defaults still go in.
void DialogsTest::defaultWithOverlongCaptionShowsMessageAndGoesOn()
{
    // Only the bottom caption is over-long; the top caption keeps its default.
    render::Settings().bottomCaption = "Twenty characters!!!";
    QStringList texts;
    QString bottomAfter;
    WhenOpen<CTextDialog>([&](CTextDialog* dialog) {
        // Set up inside the dialog's callback because the message box appears while the Default
        // click is being handled.
        WhenOpen<QMessageBox>([&texts](QMessageBox* box) {
            texts << box->text();
            box->accept();
        });
        QTest::mouseClick(Child<QPushButton>(dialog, "default"), Qt::LeftButton);
        bottomAfter = Child<QLineEdit>(dialog, "bottomText")->text();
        QTest::mouseClick(Child<QPushButton>(dialog, "cancel"), Qt::LeftButton);
    });
    app::RunChangeTextDialog(nullptr);

    // One message, for the bottom edit. Then the defaults still replace the edits and, since
    // Default stores at once, the settings too, whatever Cancel does afterwards.
    QCOMPARE(texts, QStringList{"Please enter no more than 15 characters."});
    QCOMPARE(bottomAfter, QStringLiteral("\u00A9Vorandelkisto"));
    QCOMPARE(Bytes(render::Settings().bottomCaption), QByteArray("\xA9Vorandelkisto"));
}

void DialogsTest::welcomeResult_data()
{
    // "how" is either a button's object name ("agree", "decline"), a key, or "Close".
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("agreed");
    QTest::newRow("I agree") << "agree" << true;
    QTest::newRow("Return agrees") << "Return" << true;
    QTest::newRow("I don't agree") << "decline" << false;
    QTest::newRow("Escape declines") << "Escape" << false;
    QTest::newRow("closing the window declines") << "Close" << false;
}

void DialogsTest::welcomeResult()
{
    QFETCH(QString, how);
    // how is captured by value for the callback.
    WhenOpen<CWelcomeDialog>([how](CWelcomeDialog* dialog) {
        if (how == QLatin1String("Return") || how == QLatin1String("Escape"))
            QTest::keyClick(dialog->focusWidget(), how == QLatin1String("Return") ? Qt::Key_Return : Qt::Key_Escape);
        else if (how == QLatin1String("Close"))
            dialog->close();
        else
            QTest::mouseClick(Child<QPushButton>(dialog, how.toLatin1().constData()), Qt::LeftButton);
    });
    // Taken before the run, to show that the Welcome dialog changes neither the caption nor the
    // pattern, however it is closed.
    const render::DisplaySettings before = render::Settings();
    const bool agreed = app::RunWelcomeDialog(nullptr);
    QTEST(agreed, "agreed");
    QCOMPARE(Bytes(render::Settings().topCaption), Bytes(before.topCaption));
    QCOMPARE(render::Settings().pattern, before.pattern);
}

void DialogsTest::welcomeTexts()
{
    QString title, disclaimer, greeting, signature, focus, agreeText, declineText;
    bool agreeIsDefault = false;
    // Reads the texts and the focus while the dialog is open, then accept closes it.
    WhenOpen<CWelcomeDialog>([&](CWelcomeDialog* dialog) {
        title = dialog->windowTitle();
        disclaimer = Child<QLabel>(dialog, "disclaimer")->text();
        greeting = Child<QLabel>(dialog, "greeting")->text();
        signature = Child<QLabel>(dialog, "signature")->text();
        QVERIFY(Child<QLabel>(dialog, "icon") != nullptr);
        focus = dialog->focusWidget()->objectName();
        agreeText = Child<QPushButton>(dialog, "agree")->text();
        agreeIsDefault = Child<QPushButton>(dialog, "agree")->isDefault();
        declineText = Child<QPushButton>(dialog, "decline")->text();
        dialog->accept();
    });
    app::RunWelcomeDialog(nullptr);

    QCOMPARE(title, QStringLiteral("Welcome"));
    QCOMPARE(disclaimer, QStringLiteral("I am not responseble for any damage this program could do to your "
                                        "hardware and software.\nYou use this program at your own risk."));
    // Only parts of the greeting and the signature are checked, so the rest of their wording is
    // free to change.
    QVERIFY(greeting.contains(QLatin1String("Thank you")));
    QVERIFY(greeting.contains(QLatin1String("copy")));
    QVERIFY(signature.contains(QLatin1String("The Quelvarin developers")));
    QCOMPARE(agreeText, QStringLiteral("I agree"));
    QCOMPARE(declineText, QStringLiteral("I don't agree"));
    QVERIFY(agreeIsDefault);
    QCOMPARE(focus, QStringLiteral("agree"));
}

void DialogsTest::aboutTexts()
{
    QString title, version, notice, country, distribution, focus;
    // The About box is read while open; accept closes it.
    WhenOpen<CAboutBox>([&](CAboutBox* box) {
        title = box->windowTitle();
        version = Child<QLabel>(box, "version")->text();
        notice = Child<QLabel>(box, "notice")->text();
        country = Child<QLabel>(box, "country")->text();
        distribution = Child<QLabel>(box, "distribution")->text();
        QVERIFY(Child<QLabel>(box, "icon") != nullptr);
        focus = box->focusWidget()->objectName();
        box->accept();
    });
    app::RunAboutBox(nullptr);

    QCOMPARE(title, QStringLiteral("About quelvarin"));
    QCOMPARE(version, QStringLiteral("Quelvarin Version 1.0 for Win3.11"));
    QVERIFY(notice.contains(QLatin1String("Quelvarin developers")));
    QVERIFY(!country.isEmpty());
    QVERIFY(distribution.contains(QLatin1String("unchanged")));
    QCOMPARE(focus, QStringLiteral("ok"));
}

void DialogsTest::aboutDismissed_data()
{
    // 0 means clicking OK, -1 means closing the window, and any other value is a key code sent to
    // the focused widget.
    QTest::addColumn<int>("key");
    QTest::newRow("OK clicked") << 0;
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("closing the window") << -1;
}

void DialogsTest::aboutDismissed()
{
    QFETCH(int, key);
    bool wasOpen = false;
    WhenOpen<CAboutBox>([&](CAboutBox* box) {
        wasOpen = box->isVisible();
        if (key == 0)
            QTest::mouseClick(Child<QPushButton>(box, "ok"), Qt::LeftButton);
        else if (key < 0)
            box->close();
        else
            QTest::keyClick(box->focusWidget(), Qt::Key(key));
    });
    app::RunAboutBox(nullptr);  // returns only once the box is closed
    QVERIFY(wasOpen);
}

void DialogsTest::modalAndCentred_data()
{
    QTest::addColumn<Dialog>("dialog");
    QTest::addColumn<bool>("withOwner");
    QTest::newRow("Change text over its owner") << Dialog::ChangeText << true;
    QTest::newRow("Change text without owner") << Dialog::ChangeText << false;
    QTest::newRow("Welcome over its owner") << Dialog::Welcome << true;
    QTest::newRow("Welcome without owner, as on a first run") << Dialog::Welcome << false;
    QTest::newRow("About over its owner") << Dialog::About << true;
    QTest::newRow("About without owner") << Dialog::About << false;
}

void DialogsTest::modalAndCentred()
{
    QFETCH(Dialog, dialog);
    QFETCH(bool, withOwner);

    // The owner is shown only when the row uses it; otherwise the dialog is run with nullptr.
    QWidget owner;
    // A fixed geometry gives the owner a known centre to compare against.
    owner.setGeometry(40, 60, 700, 500);
    if (withOwner) {
        owner.show();
        // Waits until the window is on screen, so that its frame geometry is the one the window
        // system placed.
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
    }

    QRect shownAt;
    bool modal = false;
    // Matches any of the three dialogs, since they are all QDialogs.
    WhenOpen<QDialog>([&](QDialog* shown) {
        shownAt = shown->frameGeometry();
        // Requires both the modal flag and application-wide modality, not modality limited to one
        // window.
        modal = shown->isModal() && shown->windowModality() == Qt::ApplicationModal;
        shown->reject();
    });
    RunDialog(dialog, withOwner ? &owner : nullptr);

    QVERIFY(modal);
    // Without an owner, the dialog is expected at the centre of the primary screen's available
    // area.
    const QPoint centre = withOwner ? owner.frameGeometry().center()
                                    : QGuiApplication::primaryScreen()->availableGeometry().center();
    // Allows 2 pixels of combined x and y distance for rounding. For example, centres at (390,
    // 310) and (391, 311) differ by 2 and pass.
    QVERIFY2((shownAt.center() - centre).manhattanLength() <= 2,
             qPrintable(QStringLiteral("dialog centre (%1, %2), expected (%3, %4)")
                            .arg(shownAt.center().x()).arg(shownAt.center().y())
                            .arg(centre.x()).arg(centre.y())));
}

void DialogsTest::layoutFitsAndDoesNotOverlap_data()
{
    QTest::addColumn<Dialog>("dialog");
    QTest::newRow("Change text") << Dialog::ChangeText;
    QTest::newRow("Welcome") << Dialog::Welcome;
    QTest::newRow("About") << Dialog::About;
}

// Every control lies inside the dialog, none overlaps another, the dialog
// cannot be resized, and every text fits its place: a button's and a one-line
// label's in its width, a wrapped label's in its height.
void DialogsTest::layoutFitsAndDoesNotOverlap()
{
    QFETCH(Dialog, dialog);
    // The dialog is built but never shown; its geometry is whatever its construction set.
    QScopedPointer<QDialog> shown(MakeDialog(dialog));
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    QCOMPARE(shown->minimumSize(), shown->maximumSize());

    // Only direct children are checked; widgets nested inside them are not.
    const QList<QWidget*> controls = shown->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(controls.size() >= 5);
    // Each pair of controls is tested once, with j always after i.
    for (int i = 0; i < controls.size(); ++i) {
        const QWidget* a = controls[i];
        QVERIFY2(shown->rect().contains(a->geometry()), qPrintable(a->objectName()));
        for (int j = i + 1; j < controls.size(); ++j)
            QVERIFY2(!a->geometry().intersects(controls[j]->geometry()),
                     qPrintable(a->objectName() + " overlaps " + controls[j]->objectName()));
        const QFontMetrics metrics(a->font());
        if (auto* button = qobject_cast<const QPushButton*>(a))
            QVERIFY2(metrics.horizontalAdvance(button->text()) < button->width(), qPrintable(button->text()));
        auto* label = qobject_cast<const QLabel*>(a);
        if (label && !label->text().isEmpty()) {
            // A wrapped label must be tall enough for the height its text needs at the label's
            // width.
            if (label->wordWrap())
                QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(label->text()));
            else
                QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->width(), qPrintable(label->text()));
        }
    }
}

// Uses the same three rows as the fit test.
void DialogsTest::layoutFollowsFont_data() { layoutFitsAndDoesNotOverlap_data(); }

// The layout is in units of the font: with a font twice as large the dialog is
// about twice as large in both directions.
void DialogsTest::layoutFollowsFont()
{
    QFETCH(Dialog, dialog);
    const QFont original = QApplication::font();
    QFont small = original;
    // Pixel sizes make the large font exactly twice the small one, whatever the screen's DPI.
    small.setPixelSize(12);
    QFont large = original;
    large.setPixelSize(24);

    // The font is set before MakeDialog because each dialog takes its size when it is built. The
    // original font is put back afterwards so later tests see it.
    QApplication::setFont(small);
    const QSize smallSize = QScopedPointer<QDialog>(MakeDialog(dialog))->size();
    QApplication::setFont(large);
    const QSize largeSize = QScopedPointer<QDialog>(MakeDialog(dialog))->size();
    QApplication::setFont(original);

    // The large dialog must be 1.8 to 2.2 times the small one, in integer arithmetic. For example,
    // a small width of 300 allows 540 to 660.
    QVERIFY2(largeSize.width() >= smallSize.width() * 18 / 10 && largeSize.width() <= smallSize.width() * 22 / 10,
             qPrintable(QStringLiteral("%1 -> %2").arg(smallSize.width()).arg(largeSize.width())));
    QVERIFY2(largeSize.height() >= smallSize.height() * 18 / 10 && largeSize.height() <= smallSize.height() * 22 / 10,
             qPrintable(QStringLiteral("%1 -> %2").arg(smallSize.height()).arg(largeSize.height())));
}

// Creates the QApplication and runs every private slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
