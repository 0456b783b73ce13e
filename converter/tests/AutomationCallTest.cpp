// How a call reaches the dispatch interface: arguments last to first, however
// many there are, given as they are, and a property put with its one named
// argument; and how results are read back.
#include "AutomationObject.h"

#include <gtest/gtest.h>

#include <vector>

using namespace sheaf;

namespace {

// Records what the last Invoke received.
class RecordingDispatch : public IDispatch {
public:
    std::vector<int32_t> received; // the integer arguments as they arrived
    std::vector<BSTR> texts;       // the text arguments' own strings
    std::vector<DISPID> named;
    WORD flags = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = this;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD how, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO*, UINT*) override {
        flags = how;
        received.clear();
        texts.clear();
        for (UINT i = 0; i < params->cArgs; ++i) {
            if (V_VT(&params->rgvarg[i]) == VT_BSTR)
                texts.push_back(V_BSTR(&params->rgvarg[i]));
            else
                received.push_back(V_I4(&params->rgvarg[i]));
        }
        named.assign(params->rgdispidNamedArgs, params->rgdispidNamedArgs + params->cNamedArgs);
        if (result) {
            V_VT(result) = VT_I4;
            V_I4(result) = static_cast<int32_t>(params->cArgs);
        }
        return S_OK;
    }
};

AutomationValue number(int32_t value) {
    return AutomationValue::int32(value);
}

AutomationValue real(double value) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_R8;
    V_R8(&v) = value;
    return AutomationValue::variant(v);
}

} // namespace

TEST(AutomationCall, ArgumentsGoLastToFirstHoweverManyThereAre) {
    RecordingDispatch recorder;
    AutomationObject object;
    object.attach(&recorder, false);

    EXPECT_EQ(object.call(7).toInt32(), 0);
    EXPECT_TRUE(recorder.received.empty());

    EXPECT_EQ(object.call(7, {number(1), number(2), number(3)}).toInt32(), 3);
    EXPECT_EQ(recorder.received, (std::vector<int32_t>{3, 2, 1}));

    EXPECT_EQ(object.call(7, {number(1), number(2), number(3), number(4), number(5), number(6)})
                  .toInt32(),
              6);
    EXPECT_EQ(recorder.received, (std::vector<int32_t>{6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(recorder.flags, DISPATCH_METHOD);
    EXPECT_TRUE(recorder.named.empty());
}

TEST(AutomationCall, PutNamesItsValue) {
    RecordingDispatch recorder;
    AutomationObject object;
    object.attach(&recorder, false);
    object.put(9, number(42));
    EXPECT_EQ(recorder.flags, DISPATCH_PROPERTYPUT);
    EXPECT_EQ(recorder.received, (std::vector<int32_t>{42}));
    EXPECT_EQ(recorder.named, (std::vector<DISPID>{DISPID_PROPERTYPUT}));
}

TEST(AutomationCall, TextArgumentsReachTheCallWithoutACopy) {
    RecordingDispatch recorder;
    AutomationObject object;
    object.attach(&recorder, false);
    const AutomationValue address = AutomationValue::string("B7");
    object.getVariant(5, {address, address});
    const BSTR own = V_BSTR(&address.get());
    EXPECT_EQ(recorder.texts, (std::vector<BSTR>{own, own}));
    EXPECT_EQ(address.toString(), "B7");
}

TEST(AutomationValue, ReadsFollowTheVariantCoercionRules) {
    EXPECT_TRUE(AutomationValue::boolean(true).toBool());
    EXPECT_FALSE(AutomationValue::boolean(false).toBool());
    EXPECT_TRUE(number(5).toBool());
    EXPECT_FALSE(number(0).toBool());
    EXPECT_EQ(AutomationValue::boolean(true).toInt32(), -1);
    EXPECT_EQ(real(2.5).toInt32(), 2); // to the even neighbour
    EXPECT_EQ(real(3.5).toInt32(), 4);
    EXPECT_EQ(real(-0.25).toDouble(), -0.25);
    EXPECT_EQ(number(7).toDouble(), 7.0);
    EXPECT_THROW(AutomationValue::omitted().toDouble(), AutomationFailure);
    EXPECT_EQ(AutomationValue::string("12").toInt32(), 12);
}
