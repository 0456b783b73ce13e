// Worksheets and Charts collections, and the Worksheet object.
#include "Objects.h"

#include "CellAddress.h"

#include <optional>

namespace spreadsheet::automation {

// {5C1E0D3A-7B4F-4E8A-9D61-2F0B8C3A5E17}
const IID IID_SpreadsheetObject = {
    0x5c1e0d3a, 0x7b4f, 0x4e8a, {0x9d, 0x61, 0x2f, 0x0b, 0x8c, 0x3a, 0x5e, 0x17}};

// The sheet pointer alone is not enough: the sheet must still be found in its workbook, so a
// deleted sheet reads as dead even while objects still refer to it.
bool SheetRef::alive() const {
    return book && sheet && book->book.indexOf(*sheet) >= 0;
}

Sheet& SheetRef::get() const {
    if (!alive())
        failWith(L"Object required: the sheet has been deleted.");
    return *sheet;
}

// A negative embedded index means the chart is the sheet itself (a chart sheet). Otherwise it
// indexes the sheet's chart objects and fails once that index is out of range.
Chart& ChartRef::get() const {
    Sheet& s = sheet.get();
    if (embedded < 0)
        return s.chart();
    if (embedded >= static_cast<int32_t>(s.chartObjects().size()))
        failWith(L"Object required: the chart has been deleted.");
    return s.chartObjects()[embedded].chart;
}

// A chart sheet's chart takes the sheet's name, while an embedded chart has a name of its own.
std::string ChartRef::name() const {
    return embedded < 0 ? sheet.get().name() : get().name;
}

HRESULT STDMETHODCALLTYPE SheetObjectBase::QueryInterface(REFIID iid, void** object) {
    // The private IID is answered only by objects that stand for a sheet, which lets sheetOf pick
    // a sheet argument out of any IDispatch. Every other query goes to the base class.
    if (object && IsEqualIID(iid, IID_SpreadsheetObject) && standsForSheet()) {
        AddRef();
        *object = static_cast<DispatchObject*>(this);
        return S_OK;
    }
    return DispatchObject::QueryInterface(iid, object);
}

namespace {

constexpr int32_t kSheetTypeWorksheet = -4167;
constexpr int32_t kSheetTypeChart = -4109;

// One class serves both the Worksheets and Charts collections; kind_ selects which sheets it
// counts, indexes and finds by name.
class SheetsObject : public DispatchObject {
public:
    SheetsObject(std::shared_ptr<WorkbookState> book, SheetsKind kind)
        : book_(std::move(book)), kind_(kind) {}

protected:
    void invoke(DISPID id, Invocation& call) override {
        switch (id) {
        // Item and the default member both read an item, so sheets(1) and sheets.Item(1) behave
        // alike.
        case 0xAA:
        case DISPID_VALUE:
            return item(call);
        case 0x76:
            call.setInt(count());
            return;
        case 0xB5:
            return add(call);
        }
        noSuchMember();
    }

    const MemberName* members(size_t& count) const override {
        static const MemberName table[] = {
            {L"Item", 0xAA}, {nullptr, DISPID_VALUE}, {L"Count", 0x76}, {L"Add", 0xB5}};
        return memberTable(table, count);
    }
    const wchar_t* className() const override {
        return kind_ == SheetsKind::Worksheets ? L"Sheets" : L"Charts";
    }

private:
    Workbook& book() const { return book_->book; }
    int32_t count() const {
        return kind_ == SheetsKind::Worksheets ? book().worksheetCount() : book().chartSheetCount();
    }

    // Item(Index): a 1-based number or a sheet name.
    void item(Invocation& call) {
        const VARIANT* index = call.arg(0);
        if (!index)
            throw StatusFailure{DISP_E_PARAMNOTFOUND, 0};
        Sheet* sheet = nullptr;
        if (V_VT(index) == VT_BSTR) {
            sheet = book().findSheet(toUtf8(V_BSTR(index)));
            // A name that exists but belongs to the other kind is treated as not found. A
            // worksheet's name given to Charts gives a bad-index error.
            bool wanted = sheet && sheet->isWorksheet() == (kind_ == SheetsKind::Worksheets);
            if (!wanted)
                sheet = nullptr;
        } else {
            int32_t n = variantToInt(*index, 0);
            // Numbers are 1-based within this kind only: Charts(1) is the first chart sheet,
            // whatever its position in the workbook.
            if (n >= 1 && n <= count())
                sheet = kind_ == SheetsKind::Worksheets ? &book().worksheet(n - 1)
                                                        : &book().chartSheet(n - 1);
        }
        if (!sheet)
            throw StatusFailure{DISP_E_BADINDEX};
        call.setObject(newSheet({book_, sheet}));
    }

    // Add(Before, After, Count, Type): new sheets go before the active sheet
    // unless Before or After names one; the last one added becomes active.
    void add(Invocation& call) {
        const SheetRef* before = sheetOf(call.arg(0));
        const SheetRef* after = sheetOf(call.arg(1));
        // Before and After, when given, must be sheet objects; otherwise the call fails with a
        // type mismatch, whose second field is an argument position counted from the end of the
        // argument list.
        if ((call.arg(0) && !before) || (call.arg(1) && !after))
            throw StatusFailure{DISP_E_TYPEMISMATCH, call.count() - 1 - (call.arg(0) ? 0u : 1u)};
        int32_t count = call.intArg(2, 1);
        int32_t type = call.intArg(3, kSheetTypeWorksheet);
        if (count < 1 || count > 255 || (type != kSheetTypeWorksheet && type != kSheetTypeChart))
            failMethod(L"Add", className());
        // A Before or After sheet from another workbook makes Add fail.
        if ((before && before->book != book_) || (after && after->book != book_))
            failMethod(L"Add", className());
        int32_t position = book().activeSheetIndex();
        if (before)
            position = book().indexOf(before->get());
        else if (after)
            position = book().indexOf(after->get()) + 1;
        Sheet* added = nullptr;
        // Sheets go in at consecutive positions so they keep their order. With position 2 and
        // Count 3 they land at 2, 3 and 4, and the one at 4 is then activated.
        for (int32_t i = 0; i < count; ++i)
            added = &book().insertSheet(
                position + i, type == kSheetTypeChart ? SheetType::Chart : SheetType::Worksheet);
        book().activate(book().indexOf(*added));
        call.setObject(newSheet({book_, added}));
    }

    std::shared_ptr<WorkbookState> book_;
    SheetsKind kind_;
};

class WorksheetObject : public SheetObjectBase {
public:
    using SheetObjectBase::SheetObjectBase;

protected:
    void invoke(DISPID id, Invocation& call) override {
        Sheet& sheet = sheet_.get();
        Workbook& book = sheet_.book->book;
        switch (id) {
        case 0x6E: // Name
            if (call.isPut()) {
                // A name that renameSheet refuses makes the put fail.
                if (!book.renameSheet(sheet, call.putString()))
                    failSet(L"Name", className());
            } else {
                call.setString(sheet.name());
            }
            return;
        case 0x6C: // Type
            call.setInt(kSheetTypeWorksheet);
            return;
        case 0x130: // Activate
            book.activate(book.indexOf(sheet));
            return;
        case 0x75: // Delete
            // A deletion that removeSheet refuses makes the call fail. Otherwise it returns True,
            // and this object's SheetRef is dead from then on.
            if (!book.removeSheet(book.indexOf(sheet)))
                failMethod(L"Delete", className());
            call.setBool(true);
            return;
        case 0x19C: // UsedRange
            call.setObject(newRange(sheet_, {sheet.usedRange()}, RangeMode::Cells));
            return;
        case 0xC5: // Range(Cell1, Cell2)
            return range(call);
        case 0x424: // ChartObjects
            return chartObjects(call);
        }
        noSuchMember();
    }

    const MemberName* members(size_t& count) const override {
        static const MemberName table[] = {
            {L"Name", 0x6E, true}, {L"Type", 0x6C},  {L"Activate", 0x130},    {L"Delete", 0x75},
            {L"UsedRange", 0x19C}, {L"Range", 0xC5}, {L"ChartObjects", 0x424}};
        return memberTable(table, count);
    }
    const wchar_t* className() const override { return L"Worksheet"; }

private:
    // A Cell argument: an address text ("A1", "A1:B2", "A1,C3") or a Range of
    // this sheet; each area in turn to `take`.
    template <typename Take> void forEachAreaOf(const VARIANT* cell, UINT argument, Take take) {
        // An argument that stands for a sheet fails as an invalid Range argument before any text
        // conversion is tried.
        if (const SheetRef* other = sheetOf(cell)) {
            (void)other;
            failGet(L"Range", className());
        }
        std::string text = variantToString(*cell, argument);
        size_t start = 0;
        for (;;) {
            size_t comma = text.find(',', start);
            // Each comma-separated piece must parse as an area on its own, so "A1,C3" gives two
            // areas and a bad piece fails the whole call. The last piece runs to the end, because
            // substr is given npos.
            auto area = parseAreaAddress(text.substr(start, comma - start));
            if (!area)
                failGet(L"Range", className());
            take(*area);
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }

    AreaList areasOf(const VARIANT* cell, UINT argument) {
        AreaList areas;
        forEachAreaOf(cell, argument, [&](const CellArea& area) { areas.push_back(area); });
        return areas;
    }

    void range(Invocation& call) {
        const VARIANT* cell1 = call.arg(0);
        if (!cell1)
            throw StatusFailure{DISP_E_PARAMNOTFOUND, 0};
        // The argument position passed counts from the end of the argument list, as for the other
        // arguments here.
        AreaList areas = areasOf(cell1, call.count() - 1);
        if (const VARIANT* cell2 = call.arg(1)) {
            // Two corners: the rectangle that holds both.  The second is
            // read in place, since a conversion names every cell this way.
            std::optional<CellArea> second;
            forEachAreaOf(cell2, call.count() - 2, [&](const CellArea& area) {
                if (!second)
                    second = area;
            });
            // Only the first area of each argument counts. Cell1 "A1:B2" and Cell2 "D3" give the
            // single area A1:D3.
            CellArea a = areas.front(), b = *second;
            areas = {
                {{std::min(a.first.row, b.first.row), std::min(a.first.column, b.first.column)},
                 {std::max(a.last.row, b.last.row), std::max(a.last.column, b.last.column)}}};
        }
        call.setObject(newRange(sheet_, std::move(areas), RangeMode::Cells));
    }

    // ChartObjects([Index]): the collection, or one of its items.
    void chartObjects(Invocation& call) {
        if (const VARIANT* index = call.arg(0)) {
            int32_t n = variantToInt(*index, call.count() - 1);
            // ChartObjects(n) is 1-based and is checked against the sheet's current count of chart
            // objects.
            if (n < 1 || n > static_cast<int32_t>(sheet_.get().chartObjects().size()))
                throw StatusFailure{DISP_E_BADINDEX};
            call.setObject(newChartObject(sheet_, n - 1));
            return;
        }
        call.setObject(newChartObjects(sheet_));
    }
};

} // namespace

// Recovers the SheetRef of a sheet object passed as an argument. Non-dispatch values, null
// dispatch pointers and objects that refuse the private IID all give null.
const SheetRef* sheetOf(const VARIANT* argument) {
    if (!argument || V_VT(argument) != VT_DISPATCH || !V_DISPATCH(argument))
        return nullptr;
    void* object = nullptr;
    if (FAILED(V_DISPATCH(argument)->QueryInterface(IID_SpreadsheetObject, &object)) || !object)
        return nullptr;
    // The pointer from QueryInterface is the DispatchObject base that QueryInterface handed out,
    // so the casts go back through that same base to reach SheetObjectBase.
    auto* sheet = static_cast<SheetObjectBase*>(static_cast<DispatchObject*>(object));
    sheet->Release(); // the argument keeps it alive for the call
    // The returned pointer lives inside the argument's object, so it is valid only while the
    // caller holds that argument.
    return &sheet->ref();
}

IDispatch* newSheets(std::shared_ptr<WorkbookState> book, SheetsKind kind) {
    return new SheetsObject(std::move(book), kind);
}

// Worksheets get a WorksheetObject. Any other sheet is returned as a chart whose embedded index is
// -1, meaning the sheet's own chart.
IDispatch* newSheet(const SheetRef& sheet) {
    if (sheet.get().isWorksheet())
        return new WorksheetObject(sheet);
    return newChart({sheet, -1});
}

} // namespace spreadsheet::automation
