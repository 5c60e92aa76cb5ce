// A grid of the application's windows driven as the mouse and the keyboard send their events:
// a click in a cell, letters and keys typed to the grid or to its cell's editor once one is
// open.
#pragma once

#include "DBGridEh.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

// A click of the left button in the middle of a cell of a grid, as the mouse sends it.
inline void ClickCell(TDBGridEh* G, int Col, int Row) {
    const TRect r = G->CellRect(Col, Row);
    QWidget* w = G->GetHandle();
    const QPoint p = w->mapFromGlobal(QPoint(G->GetClientOrigin().X, G->GetClientOrigin().Y)) +
                     QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(t, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::LeftButton,
                      t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
}

// Where the keyboard's keys go: the grid, or its cell's editor once one is open.
inline QWidget* GridKeys(TDBGridEh* Grid) {
    return Grid->GetEditorMode() && Grid->GetInplaceEditor() ? Grid->GetInplaceEditor()->GetHandle()
                                                             : Grid->GetHandle();
}

inline void TypeKeys(TDBGridEh* Grid, const QString& Text) {
    for (const QChar ch : Text) {
        QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(GridKeys(Grid), &down);
        QKeyEvent up(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(GridKeys(Grid), &up);
    }
}

inline void PressInGrid(TDBGridEh* Grid, int QtKey) {
    QKeyEvent down(QEvent::KeyPress, QtKey, Qt::NoModifier);
    QCoreApplication::sendEvent(GridKeys(Grid), &down);
    QKeyEvent up(QEvent::KeyRelease, QtKey, Qt::NoModifier);
    QCoreApplication::sendEvent(GridKeys(Grid), &up);
    QApplication::processEvents();
}
