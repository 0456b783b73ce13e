/*
 * Bridges IDispatch calls and the application's C++ side. Invocation reads DISPPARAMS in
 * first-to-last order, follows one level of VT_VARIANT references and treats DISP_E_PARAMNOTFOUND
 * as an absent argument. Its readers coerce arguments to bool, 32-bit integer or UTF-8 text. A
 * failed coercion throws StatusFailure carrying the rgvarg index, not i. Results go into the
 * caller's VARIANT only when one was given. The fail helpers throw AutomationFailure with
 * kApplicationError and a formatted message.
 */
#include "ComSupport.h"

#include "base/CodePage.h"

#include <algorithm>

namespace spreadsheet::automation {

namespace {

std::wstring memberMessage(const wchar_t* pattern, const wchar_t* member,
                           const wchar_t* className) {
    wchar_t buffer[256];
    // The count given is in characters (256), not bytes; swprintf stops at it, so a long member or
    // class name is cut short.
    swprintf(buffer, sizeof buffer / sizeof buffer[0], pattern, member, className);
    return buffer;
}

// Frees whatever a coercion put into v, such as the BSTR of a conversion to text, when the scope
// ends, including when a throw leaves it.
struct ScopedVariant {
    VARIANT v;
    ScopedVariant() { VariantInit(&v); }
    ~ScopedVariant() { VariantClear(&v); }
};

const VARIANT& followReference(const VARIANT& v) {
    if (V_VT(&v) == (VT_VARIANT | VT_BYREF) && V_VARIANTREF(&v))
        return *V_VARIANTREF(&v);
    return v;
}

} // namespace

void failGet(const wchar_t* member, const wchar_t* className) {
    throw AutomationFailure{
        kApplicationError,
        memberMessage(L"Unable to get the %ls property of the %ls class", member, className)};
}

void failSet(const wchar_t* member, const wchar_t* className) {
    throw AutomationFailure{
        kApplicationError,
        memberMessage(L"Unable to set the %ls property of the %ls class", member, className)};
}

void failMethod(const wchar_t* member, const wchar_t* className) {
    throw AutomationFailure{kApplicationError,
                            memberMessage(L"%ls method of %ls class failed", member, className)};
}

void failWith(const std::wstring& description) {
    throw AutomationFailure{kApplicationError, description};
}

std::string toUtf8(const wchar_t* text, size_t length) {
    if (!text)
        return {};
    return quire::NarrowLossy(CP_UTF8, std::wstring_view(text, length));
}

std::string toUtf8(BSTR text) {
    // A null BSTR means empty text; SysStringLen gives the length without the terminator, so
    // embedded NULs are carried over.
    return toUtf8(text, text ? SysStringLen(text) : 0);
}

std::wstring toWide(const std::string& utf8) {
    return quire::WidenLossy(CP_UTF8, utf8);
}

BSTR newString(std::string_view utf8) {
    const bool ascii = quire::IsAscii(utf8);
    // ASCII needs one UTF-16 unit per byte, so "abc" gives 3 without a system call; otherwise a
    // first call measures, so "café" (5 bytes) gives 4.
    const int length = ascii || utf8.empty()
                           ? static_cast<int>(utf8.size())
                           : MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                                                 static_cast<int>(utf8.size()), nullptr, 0);
    // A null source makes SysAllocStringLen allocate without copying, so the text is converted
    // straight into the BSTR.
    BSTR text = SysAllocStringLen(nullptr, static_cast<UINT>(length));
    if (!text)
        return nullptr;
    if (ascii)
        std::copy(utf8.begin(), utf8.end(), text);
    else if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text, length);
    return text;
}

// Arguments nearly always come in the asked type: read those as they are,
// without VariantChangeType's copy and clear.
bool variantToBool(const VARIANT& v, UINT argument) {
    if (V_VT(&v) == VT_BOOL)
        return V_BOOL(&v) != VARIANT_FALSE;
    ScopedVariant out;
    if (FAILED(VariantChangeType(&out.v, const_cast<VARIANT*>(&v), 0, VT_BOOL)))
        throw StatusFailure{DISP_E_TYPEMISMATCH, argument};
    return V_BOOL(&out.v) != VARIANT_FALSE;
}

int32_t variantToInt(const VARIANT& v, UINT argument) {
    if (V_VT(&v) == VT_I4)
        return V_I4(&v);
    ScopedVariant out;
    if (FAILED(VariantChangeType(&out.v, const_cast<VARIANT*>(&v), 0, VT_I4)))
        throw StatusFailure{DISP_E_TYPEMISMATCH, argument};
    return V_I4(&out.v);
}

std::string variantToString(const VARIANT& v, UINT argument) {
    // Texts nearly always arrive as texts: read in place, not through a copy.
    if (V_VT(&v) == VT_BSTR)
        return toUtf8(V_BSTR(&v));
    ScopedVariant out;
    // Unlike the bool and integer readers, this one passes a fixed locale, so numbers and dates
    // become the same text whatever the user's locale.
    if (FAILED(VariantChangeTypeEx(&out.v, const_cast<VARIANT*>(&v), 1033, 0, VT_BSTR)))
        throw StatusFailure{DISP_E_TYPEMISMATCH, argument};
    return toUtf8(V_BSTR(&out.v));
}

UINT Invocation::count() const {
    if (!params_)
        return 0;
    UINT named = isPut() ? params_->cNamedArgs : 0;
    // A put's named value is counted in cArgs too, so it is taken off: cArgs 3 with one named
    // argument leaves 2 positional ones.
    return params_->cArgs - (named && params_->cArgs ? 1 : 0);
}

UINT Invocation::positionOf(UINT i) const {
    // rgvarg holds the arguments last to first; a put's named value is rgvarg[0].
    return params_->cArgs - 1 - i;
}

const VARIANT* Invocation::arg(UINT i) const {
    if (i >= count())
        return nullptr;
    const VARIANT& v = followReference(params_->rgvarg[positionOf(i)]);
    // An omitted optional argument arrives as VT_ERROR holding DISP_E_PARAMNOTFOUND; the bool and
    // integer readers then return their fallback.
    if (V_VT(&v) == VT_ERROR && V_ERROR(&v) == DISP_E_PARAMNOTFOUND)
        return nullptr;
    return &v;
}

const VARIANT& Invocation::putValue() const {
    if (!params_ || params_->cArgs == 0)
        throw StatusFailure{DISP_E_PARAMNOTFOUND, 0};
    return followReference(params_->rgvarg[0]);
}

bool Invocation::boolArg(UINT i, bool fallback) const {
    const VARIANT* v = arg(i);
    return v ? variantToBool(*v, positionOf(i)) : fallback;
}

int32_t Invocation::intArg(UINT i, int32_t fallback) const {
    const VARIANT* v = arg(i);
    return v ? variantToInt(*v, positionOf(i)) : fallback;
}

std::string Invocation::stringArg(UINT i) const {
    const VARIANT* v = arg(i);
    if (!v)
        throw StatusFailure{DISP_E_PARAMNOTFOUND, i < count() ? positionOf(i) : 0};
    return variantToString(*v, positionOf(i));
}

bool Invocation::putBool() const {
    return variantToBool(putValue(), 0);
}
int32_t Invocation::putInt() const {
    return variantToInt(putValue(), 0);
}
std::string Invocation::putString() const {
    return variantToString(putValue(), 0);
}

void Invocation::setEmpty() {
    if (result_)
        VariantInit(result_);
}

void Invocation::setBool(bool value) {
    if (!result_)
        return;
    // A null result_ means the caller asked for no value, and each setter then does nothing.
    V_VT(result_) = VT_BOOL;
    V_BOOL(result_) = value ? VARIANT_TRUE : VARIANT_FALSE;
}

void Invocation::setInt(int32_t value) {
    if (!result_)
        return;
    V_VT(result_) = VT_I4;
    V_I4(result_) = value;
}

void Invocation::setDouble(double value) {
    if (!result_)
        return;
    V_VT(result_) = VT_R8;
    V_R8(result_) = value;
}

void Invocation::setString(std::string_view utf8) {
    if (!result_)
        return;
    BSTR text = newString(utf8);
    if (!text)
        throw StatusFailure{E_OUTOFMEMORY};
    V_VT(result_) = VT_BSTR;
    V_BSTR(result_) = text;
}

void Invocation::setNull() {
    if (result_)
        V_VT(result_) = VT_NULL;
}

void Invocation::setObject(IDispatch* object) {
    // The caller hands over its reference either way; with nowhere to store the object, it is
    // released here rather than leaked.
    if (!result_) {
        object->Release();
        return;
    }
    V_VT(result_) = VT_DISPATCH;
    V_DISPATCH(result_) = object;
}

} // namespace spreadsheet::automation
