// The characters typed while a modal question is up, kept for the search the question cut.
#include "Forms.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

// An application-wide event filter. It swallows printable key presses aimed at the active modal
// widget or its children and keeps their text in Kept; every other event passes through.
class TTypeAhead::TFilter : public QObject {
public:
    // The filter is installed on construction and removed on destruction, so it works exactly
    // while its TTypeAhead lives.
    TFilter() { qApp->installEventFilter(this); }
    ~TFilter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() != QEvent::KeyPress) return false;
        auto* w = qobject_cast<QWidget*>(Watched);
        QWidget* modal = QApplication::activeModalWidget();
        if (!w || !modal || (w != modal && !modal->isAncestorOf(w))) return false;
        auto* k = static_cast<QKeyEvent*>(Event);
        // Keys pressed with Ctrl, Alt or Meta are shortcuts and pass through.
        if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        const QString text = k->text();
        if (text.isEmpty()) return false;
        // A space or any non-printable character lets the whole press pass through.
        for (QChar c : text)
            if (!c.isPrint() || c.isSpace()) return false;
        Kept += text;
        return true;
    }
    QString Kept;
};

TTypeAhead::TTypeAhead() : filter(std::make_unique<TFilter>()) {}

TTypeAhead::~TTypeAhead() = default;

// Returns what was kept and empties it, so each character is handed out once.
QString TTypeAhead::Take() {
    QString kept = filter->Kept;
    filter->Kept.clear();
    return kept;
}
