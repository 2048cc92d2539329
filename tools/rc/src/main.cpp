// kavlo-rc: compiles resource scripts into a C++ source file that gives a module its resources.
//
//   kavlo-rc [-I dir]... [-D name[=value]]... [--depfile file] [--binary file] -o out.cpp script...
//
// A script error prints "file:line: error: message" and exits with 1; no output is left behind.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "Compiler.h"
#include "Table.h"

namespace {

int Usage() {
    std::cerr
        << "usage: kavlo-rc [-I dir]... [-D name[=value]]... [--depfile file] [--binary file] "
           "-o out.cpp script.rc...\n";
    return 2;
}

// Writes through a temporary file so that a failed run never leaves a half-written output.
bool WriteFile(const std::string& path, const void* data, size_t size) {
    // The temporary file sits beside the target, so the rename stays within one folder and swaps
    // the finished file in. The inner scope ends the stream, closing the file before it is
    // renamed.
    std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out)
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    return !ec;
}

std::string DepEscape(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#')
            out += '\\';
        if (c == '$')
            out += '$';
        out += c;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    rc::CompileOptions options;
    std::string output, depfile, binary;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the argument after the option and moves i past it, so the loop doesn't read it
        // again as a script. False when the option is the last argument.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc)
                return false;
            into = argv[++i];
            return true;
        };
        if (a == "-o") {
            if (!value(output))
                return Usage();
        } else if (a == "--depfile") {
            if (!value(depfile))
                return Usage();
        } else if (a == "--binary") {
            if (!value(binary))
                return Usage();
        } else if (a == "-I" || a == "-D") {
            std::string v;
            if (!value(v))
                return Usage();
            if (a == "-I") {
                options.includeDirs.push_back(v);
            } else {
                // Splits at the first '=' only: A=b=c defines A as b=c, and A= gives an empty
                // value. Without '=' eq is npos, so substr keeps the whole name and the value is
                // 1.
                size_t eq = v.find('=');
                options.defines.emplace_back(v.substr(0, eq),
                                             eq == std::string::npos ? "1" : v.substr(eq + 1));
            }
        } else if (a.rfind("-I", 0) == 0 && a.size() > 2) {
            // The joined spelling, as in -Iinc; a bare -I was taken by the branch above.
            options.includeDirs.push_back(a.substr(2));
        } else if (a.rfind("-D", 0) == 0 && a.size() > 2) {
            std::string v = a.substr(2);
            size_t eq = v.find('=');
            options.defines.emplace_back(v.substr(0, eq),
                                         eq == std::string::npos ? "1" : v.substr(eq + 1));
        } else if (!a.empty() && a[0] == '-') {
            return Usage();
        } else {
            options.scripts.push_back(a);
        }
    }
    // Either output will do, so -o may be left out when --binary is given; a depfile alone isn't
    // enough.
    if (options.scripts.empty() || (output.empty() && binary.empty()))
        return Usage();

    rc::CompileResult result;
    try {
        result = rc::Compile(options);
    } catch (const rc::Error& e) {
        std::cerr << e.Formatted() << "\n";
        // An output from an earlier run goes too, as a build could take it for the result of this
        // failed one.
        if (!output.empty())
            std::remove(output.c_str());
        return 1;
    }
    if (!output.empty()) {
        std::string source = rc::CppSource(result.table, options.scripts);
        if (!WriteFile(output, source.data(), source.size())) {
            std::cerr << output << ": error: cannot write the output\n";
            return 1;
        }
    }
    if (!binary.empty() && !WriteFile(binary, result.table.data(), result.table.size())) {
        std::cerr << binary << ": error: cannot write the output\n";
        return 1;
    }
    if (!depfile.empty()) {
        // The rule's target is the output path just as it was given, while the dependencies below
        // are made absolute, so the build must know the output by that same spelling.
        std::string text = DepEscape(output.empty() ? binary : output) + ":";
        for (const std::string& d : result.dependencies)
            text += " \\\n  " + DepEscape(std::filesystem::absolute(d).lexically_normal().string());
        text += "\n";
        if (!WriteFile(depfile, text.data(), text.size())) {
            std::cerr << depfile << ": error: cannot write the depfile\n";
            return 1;
        }
    }
    return 0;
}
