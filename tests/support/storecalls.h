#pragma once

#include "data/model/workspace.h"

#include <QList>
#include <QString>

#include <functional>

class QRandomGenerator;
class Store;
class StoreFixture;

// The store's operations as named calls, for tests that hold one rule over every kind of change
// (including those that change nothing), and for seeded random sequences of them.
namespace StoreCalls {

struct Call
{
    QString name;
    std::function<void(Store &store, StoreFixture &fixture)> run;
};

// The sample workspace (see SampleWorkspace) with "D" due in two days, "C" completed and "X"
// in the trash, so every list shows rows.
[[nodiscard]] Workspace workspace();
// Opens the store over workspace() and saves one recorded edit: the store's task list is then
// shared with what the save kept, as in the running app.
Store &openAfterASave(StoreFixture &fixture);
// Every call, each meant for a store that openAfterASave() opened.
[[nodiscard]] QList<Call> all();
// Adds the columns "view" (QString) and "call" (int, into all()) to the running test's data
// table, and a row per call and view.
void addRows(const QStringList &views);
// A call on the store's present tasks and folders (now and then an id that is not there),
// picked by `random`; its name gives the arguments.
[[nodiscard]] Call random(QRandomGenerator &random, const Store &store);

} // namespace StoreCalls
