#include "script/jsscriptrunner.h"

#include "request/exchangetext.h"
#include "script/clientapi.h"
#include "script/contenttype.h"
#include "script/scripthost.h"
#include "script/scriptsource.h"
#include "script/scriptwatchdog.h"

#include <QJSEngine>
#include <QJSValue>
#include <QJSValueIterator>
#include <QStringList>
#include <set>
#include <string_view>
#include <vector>

namespace {

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QJSValue TextArray(QJSEngine& engine, const std::vector<std::string>& texts) {
    QJSValue array = engine.newArray(static_cast<uint>(texts.size()));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        array.setProperty(static_cast<quint32>(i), ToQString(texts[i]));
    }
    return array;
}

// The script runs as the body of a function, so that its var and function declarations end
// with it; "void" makes the evaluation's value undefined unless the script throws. The opening
// shares the code's first line, which keeps the engine's line numbers those of the file.
QString Wrapped(const std::string& code) {
    return QStringLiteral("void function () {") + ToQString(code) + QStringLiteral("\n}();");
}

// The script's line an exception was thrown on: the innermost frame of the engine's trace
// ("function:line:column:source") that is not the client API's; 0 when there is none.
int ThrownLine(const QStringList& trace) {
    for (const QString& frame : trace) {
        if (!frame.section(':', 3).contains(QLatin1String(ClientApiName))) {
            return frame.section(':', 1, 1).toInt();
        }
    }
    return 0;
}

class JsScriptRunner final : public RequestScriptRunner {
public:
    explicit JsScriptRunner(const ScriptLimits& limits);

    ScriptOutcome BeforeSending(const RequestScript& script, const std::filesystem::path& folder,
                                const ScriptRequest& request,
                                VariableSet& requestVariables) override;
    ScriptOutcome OnAnswer(const RequestScript& script, const std::filesystem::path& folder,
                           const ScriptRequest& request, const ScriptAnswer& answer) override;
    const VariableSet& Globals() const override { return Host.GlobalValues(); }
    void SetGlobals(const VariableSet& globals) override { Host.SetGlobalValues(globals); }
    void ClearGlobals() override { Host.ClearGlobals(); }

private:
    ScriptOutcome Run(const RequestScript& script, const std::filesystem::path& folder,
                      const ScriptRequest& request, const ScriptAnswer* answer,
                      VariableSet& requestVariables);
    void Expose(const QJSValue& scope, const ScriptRequest& request, const ScriptAnswer* answer);
    QJSValue RequestValue(const ScriptRequest& request);
    QJSValue ResponseValue(const ScriptAnswer& answer);
    QJSValue ResponseBody(const ScriptAnswer& answer, const ContentType& type);
    void RecordThrown(const RequestScript& script, const QJSValue& thrown, const QStringList& trace,
                      ScriptOutcome& outcome);
    void ForgetScriptGlobals();

    ScriptLimits Limits;
    // The values below live in the engine and go before it.
    QJSEngine Engine;
    ScriptHost Host;
    QJSValue NewScope;
    QJSValue MakeRequest;
    QJSValue MakeResponse;
    QJSValue Describe;
    QJSValue Require;
    QJSValue JsonParse;
    // The global object's names before any script ran.
    std::set<QString> BuiltInGlobals;
    // Last: it interrupts the engine from its thread until it is gone.
    ScriptWatchdog Watchdog;
};

JsScriptRunner::JsScriptRunner(const ScriptLimits& limits)
    : Limits(limits), Host(Engine), Watchdog([this] { Engine.setInterrupted(true); }) {
    // Scripts reach the host only through the API; the engine must not delete it.
    QJSEngine::setObjectOwnership(&Host, QJSEngine::CppOwnership);
    const QJSValue api = Engine.evaluate(QString::fromUtf8(ClientApiSource), ClientApiName)
                             .call({Engine.newQObject(&Host), QString::fromUtf8(ClientApiName)});
    NewScope = api.property("newScope");
    MakeRequest = api.property("makeRequest");
    MakeResponse = api.property("makeResponse");
    Describe = api.property("describe");
    Require = api.property("require");
    JsonParse = Engine.globalObject().property("JSON").property("parse");
    for (QJSValueIterator global(Engine.globalObject()); global.hasNext();) {
        global.next();
        BuiltInGlobals.insert(global.name());
    }
}

ScriptOutcome JsScriptRunner::BeforeSending(const RequestScript& script,
                                            const std::filesystem::path& folder,
                                            const ScriptRequest& request,
                                            VariableSet& requestVariables) {
    return Run(script, folder, request, nullptr, requestVariables);
}

ScriptOutcome JsScriptRunner::OnAnswer(const RequestScript& script,
                                       const std::filesystem::path& folder,
                                       const ScriptRequest& request, const ScriptAnswer& answer) {
    VariableSet unused;
    return Run(script, folder, request, &answer, unused);
}

ScriptOutcome JsScriptRunner::Run(const RequestScript& script, const std::filesystem::path& folder,
                                  const ScriptRequest& request, const ScriptAnswer* answer,
                                  VariableSet& requestVariables) {
    const ScriptSource source = LoadScriptSource(script, folder);
    if (!source.Problem.empty()) {
        return ScriptOutcome{.Tests = {}, .Log = {}, .Error = source.Problem};
    }
    Host.Begin(script, requestVariables);
    const QJSValue scope = NewScope.call();
    Expose(scope, request, answer);

    Watchdog.Arm(Limits.Timeout);
    QStringList trace;
    const QJSValue thrown =
        Engine.evaluate(Wrapped(source.Code), ToQString(source.Name), source.FirstLine, &trace);
    const bool codeEnded = Host.Exited() || (trace.isEmpty() && !thrown.isError());
    if (codeEnded && !Watchdog.Expired()) {
        // client.exit() leaves the engine interrupted; the queued tests run all the same,
        // unless the time runs out just as the interrupt is lifted.
        Engine.setInterrupted(false);
        if (Watchdog.Expired()) {
            Engine.setInterrupted(true);
        }
        scope.property("runTests").call();
    }
    const bool timedOut = Watchdog.Disarm();
    Engine.setInterrupted(false);

    ScriptOutcome outcome = Host.Finish();
    if (timedOut) {
        outcome.Error = TimeoutMessage(script, Limits.Timeout);
    } else if (!codeEnded) {
        RecordThrown(script, thrown, trace, outcome);
    }
    ForgetScriptGlobals();
    return outcome;
}

// What the script sees as global names; a pre-request script has no response.
void JsScriptRunner::Expose(const QJSValue& scope, const ScriptRequest& request,
                            const ScriptAnswer* answer) {
    QJSValue global = Engine.globalObject();
    global.setProperty("client", scope.property("client"));
    global.setProperty("console", scope.property("console"));
    global.setProperty("require", Require);
    global.setProperty("request", RequestValue(request));
    if (answer != nullptr) {
        global.setProperty("response", ResponseValue(*answer));
    }
}

QJSValue JsScriptRunner::RequestValue(const ScriptRequest& request) {
    return MakeRequest.call({ToQString(request.Method), ToQString(request.Url),
                             TextArray(Engine, request.HeaderLines), ToQString(request.Body)});
}

QJSValue JsScriptRunner::ResponseValue(const ScriptAnswer& answer) {
    const ContentType type = ContentTypeOf(answer.HeaderLines);
    return MakeResponse.call({answer.Status, TextArray(Engine, answer.HeaderLines),
                              ToQString(type.MimeType), ToQString(type.Charset),
                              ResponseBody(answer, type)});
}

QJSValue JsScriptRunner::ResponseBody(const ScriptAnswer& answer, const ContentType& type) {
    const QString text = ToQString(answer.Body);
    if (!IsJsonMimeType(type.MimeType)) {
        return text;
    }
    if (answer.Body.size() > Limits.MaxParsedJsonBody) {
        Host.Log(ToQString("response.body is text: the JSON body of " +
                           SizeText(answer.Body.size()) + " is over the " +
                           SizeText(Limits.MaxParsedJsonBody) + " limit for parsing"));
        return text;
    }
    const QJSValue parsed = JsonParse.call({text});
    return parsed.isError() ? QJSValue(text) : parsed;
}

void JsScriptRunner::RecordThrown(const RequestScript& script, const QJSValue& thrown,
                                  const QStringList& trace, ScriptOutcome& outcome) {
    const int line = ThrownLine(trace);
    if (thrown.isError() && thrown.property("name").toString() == "AssertionError") {
        outcome.Tests.push_back(TestResult{
            .Name = thrown.property("testName").toString().toStdString(),
            .Passed = false,
            .Message = thrown.property("message").toString().toStdString(),
            .Line = RequestFileLine(script, line),
        });
        return;
    }
    outcome.Error = ScriptMessage(script, line, Describe.call({thrown}).toString().toStdString());
}

// Names a script gave the global object (request, response, client, and assignments to
// undeclared names) go, so that the next script starts from the same global object.
void JsScriptRunner::ForgetScriptGlobals() {
    QJSValue global = Engine.globalObject();
    std::vector<QString> added;
    for (QJSValueIterator property(global); property.hasNext();) {
        property.next();
        if (!BuiltInGlobals.contains(property.name())) {
            added.push_back(property.name());
        }
    }
    for (const QString& name : added) {
        global.deleteProperty(name);
    }
}

} // namespace

std::unique_ptr<RequestScriptRunner> MakeScriptRunner(const ScriptLimits& limits) {
    return std::make_unique<JsScriptRunner>(limits);
}
