/*
 * Looks up the control library's texts by id in a table built once, and registers the library's
 * two cursors with Screen. Repeat calls to the cursor registration do nothing after the first.
 */
#include "RXConst.h"

#include "Forms.h"

#include <map>

QString RxLoadStr(int Ident) {
    // The table is a function-local static, so it is built on the first call and reused by every
    // later call. Its literals are decoded as UTF-8 when returned.
    static const std::map<int, const char*> texts = {
        {SDateOutOfRange, "\"%s\" - неверная дата. Значение должно быть не больше \"%s\""},
        {SDateOutOfMin, "\"%s\" - неверная дата. Значение должно быть не меньше \"%s\""},
        {SDateBetween, "\"%s\" - неверная дата. Значение должно быть между \"%s\" и \"%s\""},
        {SDateMinLimit, "Минимальная дата не может быть позже максимальной \"%s\""},
        {SDateMaxLimit, "Максимальная дата не может быть раньше минимальной \"%s\""},
        {SNotImplemented, "Функцію не реалізовано"},
        {SGIFVersion, "Невідома версія зображення GIF"},
        {SGIFEncodeError, "Помилка кодування даних у формат GIF"},
        {SGIFDecodeError, "Неправильні дані у форматі GIF"},
        {SBadGIFCodeSize, "Розмір коду GIF не належить діапазону від 2 до 9"},
        {SWrongGIFColors, "Неправильна кількість кольорів; має бути степенем числа 2"},
        {SUnrecognizedGIFExt, "Невідоме розширення GIF: %.2x"},
        {SNoGIFData, "Немає даних для запису у форматі GIF"},
        {SChangeGIFSize, "Неможливо змінити розмір зображення GIF"},
        {SGIFTooLarge, "Зображення GIF завелике: кадр понад 8 мегапікселів або всі кадри разом "
                       "понад 256 мегапікселів"},
        {SGIFImage, "CompuServe GIF Image"},
        {SPrevMonth, "Предыдущий месяц|"},
        {SPrevYear, "Предыдущий год|"},
        {SNextMonth, "Следующий месяц|"},
        {SNextYear, "Следующий год|"},
        {SDateDlgTitle, "Выбор даты"},
        {SNotInDBCtrlGrid, "Цей елемент керування не можна використовувати в DBCtrlGrid"},
    };
    auto it = texts.find(Ident);
    // An id missing from the table, such as 0, yields an empty QString and raises no error.
    return it == texts.end() ? QString() : QString::fromUtf8(it->second);
}

void RegisterRxCursors() {
    // The flag is set on the first call, so every later call returns at once without touching
    // Screen.
    static bool done = false;
    if (done) return;
    done = true;
    // Maps the library's cursor ids to Qt's standard pointing-hand and drag-move shapes.
    Screen->SetCursors(crHand, QCursor(Qt::PointingHandCursor));
    Screen->SetCursors(crDragHand, QCursor(Qt::DragMoveCursor));
}
