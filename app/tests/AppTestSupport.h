// A personnel database made by CreateNewBase in a temporary directory (embedded engine), the
// data module over it, and the scripted user-interaction service.
#pragma once

#include "DMUnit.h"
#include "Dialogs.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// The first column of the first row of Sql as another client reads it, over a connection of its
// own to Database (a file, or server:path); "<none>" when there is no row.
QString ReadElsewhere(const QString& Database, const QString& Sql);

// Sql run and committed by another client, over a connection of its own to Database.
void ExecElsewhere(const QString& Database, const QString& Sql);

// Another user's data module over a connection of its own to Database (the embedded engine
// attaches to a file a second time; a server takes another client), and its end: the
// connection closed (a failure of one gone already ignored) and the module freed.
std::unique_ptr<TDM> OtherUser(const QString& Database);
void EndOtherUser(std::unique_ptr<TDM>& Other);

class AppDbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The database's connection string: a file of the test's folder (the embedded engine).
    virtual QString DbPath() const { return dir.filePath(QStringLiteral("kadr.fdb")); }
    // Settings the database is made and reached with (a server, its user), set after the
    // settings are cleared and before the database is made.
    virtual void SetUpSettings() {}
    // Runs a statement in the data module's transaction and commits.
    void Exec(const QString& Sql);
    // The first column of the first row.
    Variant Scalar(const QString& Sql);
    int Count(const QString& Table, const QString& Where = QString());
    // Texts of every question asked so far, in order.
    QStringList AskedTexts() const;
    // Writes CAL<Year> as the calendar window would, with the given dates marked "п".
    void WriteCalendar(int Year, const QList<TDateTime>& Holidays = {});

    QTemporaryDir dir;
    TScriptedInteraction ui;
    std::unique_ptr<TUserInteractionSwap> swap;
    std::unique_ptr<TDM> dm;
};
