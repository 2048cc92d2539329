/*
 * Runs each script through its own preprocessor and parser into one shared session, then builds a
 * single table from the resources gathered there.
 */
#include "Compiler.h"

#include "Parser.h"
#include "Preprocessor.h"
#include "Table.h"

namespace rc {

CompileResult Compile(const CompileOptions& options) {
    Session session;
    CompileResult result;
    for (const std::string& script : options.scripts) {
        // Made anew for each script, so the options' defines are applied again every time.
        Preprocessor pp(options.includeDirs);
        for (const auto& [name, value] : options.defines)
            pp.Define(name, value);
        pp.OpenFile(script, SourceLoc{});
        Parser parser(pp, session);
        parser.Run();
        result.dependencies.insert(result.dependencies.end(), pp.Dependencies().begin(),
                                   pp.Dependencies().end());
    }
    session.Finish();
    result.table = BuildTable(session.resources);
    return result;
}

}  // namespace rc
