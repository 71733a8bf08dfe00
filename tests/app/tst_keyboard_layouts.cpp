// Letter keys on keyboard layouts other than US: the key on the keyboard
// decides, as the real xkb keyboard maps of the system say.
#include "app/full_screen_wnd.h"
#include "app/platform/latin_letter.h"
#include "app/main_frame.h"
#include "app/quelvarin_view.h"
#include "render/display_settings.h"
#include "test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

using namespace app;
using testing_support::FullScreenWindows;
using testing_support::ScreenNamed;
using testing_support::Settle;

namespace {

struct KeymapDeleter {
    void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
};
using Keymap = std::unique_ptr<xkb_keymap, KeymapDeleter>;

// The keyboard map of `layout` (and `variant`), compiled from the system's
// xkb data.
Keymap KeymapOf(const char* layout, const char* variant = nullptr)
{
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    const xkb_rule_names names{nullptr, nullptr, layout, variant, nullptr};
    Keymap keymap(xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    xkb_context_unref(context);
    return keymap;
}

// The xkb keycode of the key named `name`, such as "AC09" for the key that
// carries L on a US keyboard: the native scan code Qt reports for it.
xkb_keycode_t KeyNamed(const char* name)
{
    const Keymap us = KeymapOf("us");
    return xkb_keymap_key_by_name(us.get(), name);
}

// A key press as Qt delivers it on X11 and Wayland: the layout's own symbol
// turned into a Qt key, and the physical key as the native scan code.
void PressPhysical(QWidget* widget, int qtKey, const char* keyName, xkb_keysym_t symbol,
                   const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, KeyNamed(keyName), symbol, 0, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, KeyNamed(keyName), symbol, 0, text);
    QApplication::sendEvent(widget, &release);
}

}  // namespace

class TestKeyboardLayouts : public QObject {
    Q_OBJECT

private slots:
    void init() { render::Settings() = render::DisplaySettings{}; }
    void cleanup()
    {
        for (CFullScreenWnd* w : FullScreenWindows()) w->close();
        QTRY_VERIFY(FullScreenWindows().isEmpty());
        qunsetenv("XKB_DEFAULT_LAYOUT");
    }

    void letterOfKey_data();
    void letterOfKey();
    void cyrillicKeysActByTheirPlace();
};

void TestKeyboardLayouts::letterOfKey_data()
{
    QTest::addColumn<QByteArray>("layout");
    QTest::addColumn<QByteArray>("variant");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<char>("letter");
    auto row = [](const char* name, const char* layout, const char* variant, const char* key, char letter) {
        QTest::newRow(name) << QByteArray(layout) << QByteArray(variant) << QByteArray(key) << letter;
    };
    // The US layout: the letter on the key, and nothing for a digit.
    row("us L", "us", "", "AC09", 'L');
    row("us R", "us", "", "AD04", 'R');
    row("us digit 1", "us", "", "AE01", 0);
    // Layouts without Latin letters: the key's letter on a US keyboard.
    row("ru L (de)", "ru", "", "AC09", 'L');
    row("ru F (a)", "ru", "", "AC04", 'F');
    row("ru B (i)", "ru", "", "AB05", 'B');
    row("ru Q (short i), first of its row", "ru", "", "AD01", 'Q');
    row("ru P (ze), last of its row", "ru", "", "AD10", 'P');
    row("ru M (soft sign), last of its row", "ru", "", "AB07", 'M');
    row("ru [ (ha) is no letter", "ru", "", "AD11", 0);
    row("gr G (gamma)", "gr", "", "AC05", 'G');
    row("gr T (tau)", "gr", "", "AD05", 'T');
    // A Latin layout keeps its own letters where it puts them.
    row("fr A where US has Q", "fr", "", "AD01", 'A');
    row("fr M where US has ;", "fr", "", "AC10", 'M');
    row("fr comma where US has M", "fr", "", "AB07", 0);
    row("dvorak N where US has L", "us", "dvorak", "AC09", 'N');
    // Several layouts: the first one with Latin letters.
    row("ru,us L", "ru,us", "", "AC09", 'L');
    row("ru,fr A where US has Q", "ru,fr", "", "AD01", 'A');
    row("gr,ru,de Z where US has Y", "gr,ru,de", "", "AD06", 'Z');
}

void TestKeyboardLayouts::letterOfKey()
{
    QFETCH(QByteArray, layout);
    QFETCH(QByteArray, variant);
    QFETCH(QByteArray, key);
    QFETCH(char, letter);
    const Keymap keymap = KeymapOf(layout.constData(), variant.isEmpty() ? nullptr : variant.constData());
    QVERIFY2(keymap, "the system's xkb data lacks the layout");
    const xkb_keycode_t code = xkb_keymap_key_by_name(keymap.get(), key.constData());
    QVERIFY(code != XKB_KEYCODE_INVALID);
    QCOMPARE(LatinLetterOfKey(keymap.get(), code), letter);
}

// On Qt's offscreen platform the program reads the system's default map,
// which XKB_DEFAULT_LAYOUT names here.
void TestKeyboardLayouts::cyrillicKeysActByTheirPlace()
{
    qputenv("XKB_DEFAULT_LAYOUT", "ru");
    CMainFrame frame(ScreenNamed("h768"));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    CQuelvarinView* view = frame.view();

    // The key L carries д: thick lines.
    PressPhysical(view, 0x0414, "AC09", XKB_KEY_Cyrillic_de, QStringLiteral("д"));
    QCOMPARE(render::Settings().thickLines, 1);
    // The key [ carries х, which is no key of the view: nothing happens.
    const render::DisplaySettings before = render::Settings();
    PressPhysical(view, 0x0425, "AD11", XKB_KEY_Cyrillic_ha, QStringLiteral("х"));
    Settle();
    QVERIFY(FullScreenWindows().isEmpty());
    QCOMPARE(render::Settings().thickLines, before.thickLines);
    // The key F carries а: full screen.
    PressPhysical(view, 0x0410, "AC04", XKB_KEY_Cyrillic_a, QStringLiteral("а"));
    QTRY_COMPARE(FullScreenWindows().size(), 1);
    CFullScreenWnd* full = FullScreenWindows().first();
    QVERIFY(QTest::qWaitForWindowExposed(full));

    // In full screen the key G carries п: green off, and the window stays.
    PressPhysical(full, 0x041F, "AC05", XKB_KEY_Cyrillic_pe, QStringLiteral("п"));
    Settle();
    QCOMPARE(render::Settings().greenMask, 0);
    QCOMPARE(FullScreenWindows().size(), 1);
    // The key F closes it, as on a US keyboard.
    PressPhysical(full, 0x0410, "AC04", XKB_KEY_Cyrillic_a, QStringLiteral("а"));
    QTRY_VERIFY(FullScreenWindows().isEmpty());
}

QTEST_MAIN(TestKeyboardLayouts)
#include "tst_keyboard_layouts.moc"
