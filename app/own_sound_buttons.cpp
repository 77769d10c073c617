/*
 * Puts the user's own sounds on the clip buttons. A menu entry or a dropped file leads to
 * replaceWith, which imports the file, records it in the settings file and only then changes the
 * button's state, the player's sound and the caption. Each ButtonState keeps the caption and font
 * the button was built with, so restoreOriginal and a missing file can put them back; every change
 * ends in show.
 */
#include "app/own_sound_buttons.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLoggingCategory>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QUrl>
#include <cstdlib>

#include "audio/clip_player.h"
#include "audio/loudness_reference.h"
#include "audio/mapped_file.h"
#include "launcher/file_locations.h"
#include "ui/clip_button_menu.h"
#include "ui/fonts.h"
#include "ui/main_window.h"

namespace app {
namespace {

Q_LOGGING_CATEGORY(ownSounds, "soundboard.ownsounds")

const QString kDialogTitle = QStringLiteral("换成我的声音");

// The width the button's style leaves for its text, used to elide and fit the sound's name.
int captionWidth(QPushButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
}

// The one local file a drag carries, if it carries exactly that.
QString droppedFile(const QMimeData* mime) {
    // Two files, a non-local URL or data without URLs give an empty string, which the event filter
    // takes as not its drop.
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1) return {};
    const QUrl url = mime->urls().front();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

// QFile::encodeName gives the path in the local file-name encoding, as the std::string the audio
// functions take.
std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

QString chooseSoundFile(QWidget* parent) {
    // An unreadable answer file counts as a cancelled dialog; one trailing newline is dropped, so
    // a file written by echo names the path.
    if (const char* answer = std::getenv("SOUNDBOARD_SOUND_FILE_ANSWER"); answer && *answer) {
        QFile file(QFile::decodeName(answer));
        if (!file.open(QIODevice::ReadOnly)) return {};
        QByteArray path = file.readAll();
        if (path.endsWith('\n')) path.chop(1);
        return QFile::decodeName(path);
    }
    return QFileDialog::getOpenFileName(
        parent, kDialogTitle, QString(),
        QStringLiteral("声音文件 (*.mp3 *.wav *.flac *.ogg *.oga *.opus);;所有文件 (*)"));
}

OwnSoundButtons::OwnSoundButtons(ui::MainWindow& window, audio::ClipPlayer& player,
                                 const launcher::FileLocations& files, ui::ErrorBox box,
                                 SoundFileChooser chooser)
    : QObject(&window),
      window_(window),
      player_(player),
      settingsFile_(files.settingsFile),
      folder_(audio::ownSoundsFolder(files.portable, files.runDirectory)),
      box_(std::move(box)),
      chooser_(std::move(chooser)) {
    // Records each button's built caption and font before any own sound can change them; index 0
    // of states_ stays unused, as buttons count from 1.
    const ui::Controls& controls = window.controls();
    for (int button = 1; button <= resources::clip_bank::kClipCount; ++button) {
        QPushButton* clip = controls.clipButton(button);
        state(button).caption = clip->text();
        state(button).font = clip->font();
        clip->setAcceptDrops(true);
        clip->installEventFilter(this);
    }
    ui::addClipButtonMenuEntries(
        window, [this](QMenu& menu, int button) { addOwnSoundEntries(menu, button); });
}

void OwnSoundButtons::restoreRemembered() {
    for (const auto& [button, sound] : audio::readOwnSounds(settingsFile_)) {
        ButtonState& s = state(button);
        const std::string path = folder_ + "/" + sound.storedName;
        s.tip = {};
        s.tip.soundName = QString::fromStdString(audio::displayName(sound.storedName));
        s.tip.gainDb = sound.gainDb;
        s.tip.seconds = audio::statedSeconds(path);
        // No stated length means the file is gone or not a sound: the tooltip says so, the player
        // gets an empty path at gain 1.0 so the built-in clip plays, and s.sound is reset, so
        // replaced() is false and no 恢复原声 entry appears.
        if (!s.tip.seconds) {
            // Gone (or no longer a sound): the built-in clip, and the entry stays.
            s.tip.soundMissing = true;
            s.sound.reset();
            player_.setOwnSound(button, {}, 1.0f);
            qCWarning(ownSounds, "按钮%d: %s is gone, the built-in clip plays", button,
                      path.c_str());
        } else {
            s.sound = sound;
            player_.setOwnSound(button, path, audio::gainFactor(sound.gainDb));
        }
        show(button);
    }
}

void OwnSoundButtons::addOwnSoundEntries(QMenu& menu, int button) {
    menu.addAction(QStringLiteral("换成我的声音…"), this, [this, button] {
        const QString path = chooser_(&window_);
        if (!path.isEmpty()) replaceWith(button, path);
    });
    if (replaced(button))
        menu.addAction(QStringLiteral("恢复原声"), this,
                       [this, button] { restoreOriginal(button); });
}

bool OwnSoundButtons::replaceWith(int button, const QString& path) {
    const std::string source = localPath(path);
    // The refusal is checked before anything is stored, so a refused file leaves the button and
    // the settings file as they were.
    const audio::ImportResult result = audio::importSound(source, folder_, audio::kBuiltInLoudness);
    // The file name after the last '/': for /home/u/bell.mp3 it is bell.mp3; with no '/', rfind
    // gives npos and npos + 1 wraps to 0, the whole path.
    const std::string name = source.substr(source.rfind('/') + 1);
    if (result.refusal != audio::ImportRefusal::None) {
        const std::string message = audio::refusalMessage(result.refusal, name);
        qCWarning(ownSounds, "按钮%d: %s", button, message.c_str());
        box_(kDialogTitle, QString::fromStdString(message));
        return false;
    }
    // The settings file is written before the state and the player change, so a failed write shows
    // its message and the button keeps its old sound.
    if (const base::Outcome stored = audio::storeOwnSound(settingsFile_, button, result.sound);
        !stored) {
        const QString message = QStringLiteral("无法把声音记入配置.ini：%1")
                                    .arg(QString::fromStdString(stored.message()));
        qCWarning(ownSounds, "按钮%d: %s", button, qUtf8Printable(message));
        box_(kDialogTitle, message);
        return false;
    }
    ButtonState& s = state(button);
    s.sound = result.sound;
    s.tip = {};
    s.tip.soundName = QString::fromStdString(audio::displayName(result.sound.storedName));
    s.tip.seconds = result.measure.seconds();
    s.tip.gainDb = result.sound.gainDb;
    player_.setOwnSound(button, folder_ + "/" + result.sound.storedName,
                        audio::gainFactor(result.sound.gainDb));
    qCInfo(ownSounds, "按钮%d: %s as %s, %.1f LUFS, gain %+.2f dB", button, name.c_str(),
           result.sound.storedName.c_str(), result.measure.loudness, result.sound.gainDb);
    show(button);
    return true;
}

void OwnSoundButtons::restoreOriginal(int button) {
    // Forgotten in the settings first; if that fails nothing else changes and the button keeps its
    // own sound.
    if (const base::Outcome forgotten = audio::forgetOwnSound(settingsFile_, button); !forgotten) {
        box_(kDialogTitle, QStringLiteral("无法把改动记入配置.ini：%1")
                               .arg(QString::fromStdString(forgotten.message())));
        return;
    }
    ButtonState& s = state(button);
    s.sound.reset();
    s.tip = {};
    player_.setOwnSound(button, {}, 1.0f);
    show(button);
}

void OwnSoundButtons::show(int button) {
    QPushButton* clip = window_.controls().clipButton(button);
    const ButtonState& s = state(button);
    if (s.sound) {
        // The name is elided to the content width with the built font, then ui::fittedFont picks
        // the font for that elided text and width.
        const int width = captionWidth(clip);
        const QString elided =
            QFontMetrics(s.font).elidedText(s.tip.soundName, Qt::ElideRight, width);
        clip->setText(elided);
        clip->setFont(ui::fittedFont(s.font, elided, width));
    } else {
        clip->setText(s.caption);
        clip->setFont(s.font);
    }
    setClipButtonTipPart(*clip, TipPart::kSound, clipButtonTooltip(s.tip));
}

int OwnSoundButtons::buttonOf(QObject* object) const {
    const ui::Controls& controls = window_.controls();
    for (int button = 1; button <= resources::clip_bank::kClipCount; ++button)
        if (controls.clipButton(button) == object) return button;
    return 0;
}

bool OwnSoundButtons::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        // A drag is taken only for exactly one local file; returning false leaves any other drag
        // to the button's usual handling.
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            if (!droppedFile(drag->mimeData()).isEmpty()) {
                drag->acceptProposedAction();
                return true;
            }
            return false;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QString path = droppedFile(drop->mimeData());
            const int button = buttonOf(watched);
            // Not one local file, or not a clip button, goes on to the usual handling; replaceWith
            // shows its own refusal, so its result is not needed here.
            if (path.isEmpty() || button == 0) return false;
            drop->acceptProposedAction();
            replaceWith(button, path);
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
    }
}

OwnSoundButtons& installOwnSounds(ui::MainWindow& window, audio::ClipPlayer& player,
                                  const launcher::FileLocations& files) {
    // The constructor gives the window as QObject parent, so the window deletes it;
    // restoreRemembered runs once the menu entries and drop filter are in place.
    auto* own = new OwnSoundButtons(window, player, files);
    own->setObjectName(QStringLiteral("我的声音"));
    own->restoreRemembered();
    return *own;
}

}  // namespace app
