/*
 * Chooses and runs the import of a workbook into a bare spreadsheet model. detectFilter asks the
 * TypeDetection service for a filter, importFor corrects that choice by extension and by the first
 * bytes of the file, makesSpreadsheet checks a filter's DocumentService, load fills a model with
 * the chosen filter and options, and closeModel discards it. ModelLoader creates its detection and
 * filter factory services on first use and caches its answers per filter name, so one instance is
 * meant to serve many files in turn: detect, choose, load, then close.
 */
#include "sheets/workbook/ModelLoading.h"

#include "sheets/workbook/LoadProperties.h"
#include "sheets/workbook/TextTableOptions.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/NoSuchElementException.hpp>
#include <com/sun/star/frame/XLoadable.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <osl/file.hxx>

#include <string>

namespace tsl::uno {

namespace css = ::com::sun::star;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using ::rtl::OUString;

namespace {

// Value of the first property with that name; a default-built T when none has it or its value is
// of another type.
template <class T>
T valueOf(const Sequence<css::beans::PropertyValue>& properties, const char* name) {
    T value{};
    for (const auto& p : properties) {
        if (p.Name.equalsAscii(name)) {
            p.Value >>= value;
            break;
        }
    }
    return value;
}

constexpr char kTextFilter[] = "Text - txt - csv (StarCalc)";
constexpr char kHtmlFilter[] = "HTML (StarCalc)";
constexpr char kDBaseFilter[] = "dBase";
// The first 64 KiB of a file are read to guess whether a text holds a table.
constexpr sal_uInt64 kHeadBytes = 64 << 10;

// The file name's extension, in small letters, without the dot.
OUString extensionOf(const OUString& url) {
    // Only a dot after the last slash starts an extension: "x.CSV" gives "csv", "a.b/c" gives
    // empty.
    const sal_Int32 slash = url.lastIndexOf('/');
    const sal_Int32 dot = url.lastIndexOf('.');
    return dot > slash ? url.copy(dot + 1).toAsciiLowerCase() : OUString();
}

bool oneOf(const OUString& extension, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (extension.equalsAscii(name)) {
            return true;
        }
    }
    return false;
}

// Empty when the file cannot be opened or read; shorter than kHeadBytes for a short file, since
// the buffer is cut to the bytes read.
std::string headOf(const OUString& url) {
    std::string head;
    osl::File file(url);
    if (file.open(osl_File_OpenFlag_Read) != osl::FileBase::E_None) {
        return head;
    }
    head.resize(kHeadBytes);
    sal_uInt64 read = 0;
    if (file.read(head.data(), kHeadBytes, read) != osl::FileBase::E_None) {
        read = 0;
    }
    head.resize(read);
    return head;
}

}  // namespace

ModelLoader::ModelLoader(Reference<css::uno::XComponentContext> context)
    : context_(std::move(context)) {}

OUString ModelLoader::detectFilter(const OUString& url,
                                   const Reference<css::task::XInteractionHandler>& handler) {
    if (!detection_.is()) {
        detection_.set(context_->getServiceManager()->createInstanceWithContext(
                           "com.sun.star.document.TypeDetection", context_),
                       UNO_QUERY_THROW);
    }
    Sequence<css::beans::PropertyValue> descriptor = detectionProperties(url, handler);
    // true allows deep detection; the descriptor is passed in and out, which is how a chosen
    // FilterName can come back in it.
    const OUString type = detection_->queryTypeByDescriptor(descriptor, true);
    if (type.isEmpty()) {
        return {};
    }
    // Detection names the best filter in the descriptor; the type's own choice otherwise.
    OUString filter = valueOf<OUString>(descriptor, "FilterName");
    if (filter.isEmpty()) {
        // The detection service doubles as the name access to type descriptions, whose
        // PreferredFilter gives the fallback.
        Reference<css::container::XNameAccess> types(detection_, UNO_QUERY_THROW);
        Sequence<css::beans::PropertyValue> typeProperties;
        types->getByName(type) >>= typeProperties;
        filter = valueOf<OUString>(typeProperties, "PreferredFilter");
    }
    return filter;
}

// An empty name is never a spreadsheet; any other answer, false for an unknown filter included, is
// cached so the filter factory is asked once per name.
bool ModelLoader::makesSpreadsheet(const OUString& filter) {
    if (filter.isEmpty()) {
        return false;
    }
    const auto known = spreadsheetFilters_.find(filter);
    if (known != spreadsheetFilters_.end()) {
        return known->second;
    }
    if (!filters_.is()) {
        filters_.set(context_->getServiceManager()->createInstanceWithContext(
                         "com.sun.star.document.FilterFactory", context_),
                     UNO_QUERY_THROW);
    }
    bool spreadsheet = false;
    try {
        Sequence<css::beans::PropertyValue> properties;
        filters_->getByName(filter) >>= properties;
        spreadsheet = valueOf<OUString>(properties, "DocumentService") ==
                      "com.sun.star.sheet.SpreadsheetDocument";
    } catch (const css::container::NoSuchElementException&) {
        // A filter of a part of the suite that is not installed.
    }
    spreadsheetFilters_.emplace(filter, spreadsheet);
    return spreadsheet;
}

// Decision order: a detected text filter, or a .csv/.tsv/.tab/.txt/.prn file that detection reads
// as no spreadsheet, goes through the table guess; then a spreadsheet filter is kept; then web
// pages and dBase files by extension; else the detection stands. Example: a .txt file that
// detection reads with a non-spreadsheet filter and whose head guesses no table keeps that filter;
// a .csv gets the text filter and options whatever the guess.
ModelLoader::Import ModelLoader::importFor(const OUString& url, const OUString& detected) {
    const OUString extension = extensionOf(url);
    const bool textTable = oneOf(extension, {"csv", "tsv", "tab"});
    const bool plainText = oneOf(extension, {"txt", "prn"});
    const bool spreadsheet = makesSpreadsheet(detected);
    if (detected.equalsAscii(kTextFilter) || (!spreadsheet && (textTable || plainText))) {
        const TextTableGuess guess =
            guessTextTable(headOf(url), extension.equalsAscii("csv") ? ',' : '\t');
        if (textTable || guess.table || detected.equalsAscii(kTextFilter)) {
            return {OUString::createFromAscii(kTextFilter), textImportOptions(guess)};
        }
        return {detected, OUString()};
    }
    if (spreadsheet) {
        return {detected, OUString()};
    }
    if (oneOf(extension, {"htm", "html", "xhtml"})) {
        return {OUString::createFromAscii(kHtmlFilter), OUString()};
    }
    if (extension.equalsAscii("dbf")) {
        return {OUString::createFromAscii(kDBaseFilter), OUString()};
    }
    return {detected, OUString()};
}

// If the height switch cannot be set the half-made model is closed before rethrowing, so no model
// outlives the failure.
Reference<css::frame::XLoadable> newSpreadsheetModel(
    const Reference<css::uno::XComponentContext>& context) {
    Reference<css::frame::XLoadable> model(context->getServiceManager()->createInstanceWithContext(
                                               "com.sun.star.sheet.SpreadsheetDocument", context),
                                           UNO_QUERY_THROW);
    try {
        // No optimal row heights: they change no cell's text, and the import of web pages,
        // text tables and workbooks without stored heights spends most of its time on them.
        Reference<css::beans::XPropertySet>(model, UNO_QUERY_THROW)
            ->setPropertyValue("IsAdjustHeightEnabled", css::uno::Any(false));
    } catch (...) {
        closeModel(Reference<css::lang::XComponent>(model, UNO_QUERY));
        throw;
    }
    return model;
}

Reference<css::lang::XComponent> ModelLoader::load(
    const OUString& url, const OUString& filter,
    const Reference<css::task::XInteractionHandler>& handler, const OUString& options,
    Reference<css::frame::XLoadable> fresh) {
    // fresh is taken by value and moved from, so a given model is used for this load only.
    const Reference<css::frame::XLoadable> model =
        fresh.is() ? std::move(fresh) : newSpreadsheetModel(context_);
    Reference<css::lang::XComponent> component(model, UNO_QUERY_THROW);
    try {
        // On any failure the model, fresh or made here, is closed before the exception goes on, so
        // the caller owns a component only on success.
        model->load(modelLoadProperties(url, filter, handler, options));
    } catch (...) {
        closeModel(component);
        throw;
    }
    return component;
}

// Never throws, so it can run inside catch blocks; close(true) passes ownership on to whoever
// vetoes the close, and a model that cannot be closed is disposed instead.
void closeModel(const Reference<css::lang::XComponent>& model) noexcept {
    if (!model.is()) {
        return;
    }
    try {
        Reference<css::util::XCloseable> closeable(model, UNO_QUERY);
        if (closeable.is()) {
            closeable->close(true);
        } else {
            model->dispose();
        }
    } catch (...) {
    }
}

}  // namespace tsl::uno
