/*
 * Finds damaged XML parts in zip packages read by filters that skip them without a word.
 * damagedPartProblem acts only for the filters quietOnDamagedParts names, then damagedXmlPart
 * opens the file as a zip and parses each .xml and .rels entry in turn; the first part that fails
 * becomes the message, and an empty string means nothing to report.
 */
#include "sheets/workbook/PackageCheck.h"

#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/io/XInputStream.hpp>
#include <com/sun/star/packages/zip/ZipFileAccess.hpp>
#include <com/sun/star/xml/sax/InputSource.hpp>
#include <com/sun/star/xml/sax/Parser.hpp>
#include <com/sun/star/xml/sax/SAXException.hpp>
#include <com/sun/star/xml/sax/SAXParseException.hpp>

namespace tsl::uno {

namespace css = ::com::sun::star;
using css::uno::Reference;
using ::rtl::OUString;

namespace {

// Only entries ending in .xml or .rels, in any case, are parsed; other entries are skipped.
bool isXmlPart(const OUString& name) {
    return name.endsWithIgnoreAsciiCase(".xml") || name.endsWithIgnoreAsciiCase(".rels");
}

}  // namespace

// Matched by substring, so every variant of these filter names counts.
bool quietOnDamagedParts(const OUString& filter) {
    // "Calc MS Excel 2007 XML", its template and macro variants, "Calc Office Open XML"...
    return filter.indexOf("Excel 2007 XML") >= 0 || filter.indexOf("Office Open XML") >= 0;
}

OUString damagedXmlPart(const Reference<css::uno::XComponentContext>& context,
                        const OUString& url) {
    Reference<css::container::XNameAccess> package;
    try {
        package.set(css::packages::zip::ZipFileAccess::createWithURL(context, url),
                    css::uno::UNO_QUERY_THROW);
    } catch (const css::uno::Exception&) {
        return {};  // not a zip package: its filter reports its own errors
    }
    // One parser is reused for every part; with no handler set here, parsing only checks that each
    // part reads to its end.
    Reference<css::xml::sax::XParser> parser = css::xml::sax::Parser::create(context);
    for (const OUString& name : package->getElementNames()) {
        if (!isXmlPart(name)) {
            continue;
        }
        css::xml::sax::InputSource source;
        // The entry name as system id names the part in the parser's errors.
        source.sSystemId = name;
        try {
            package->getByName(name) >>= source.aInputStream;
            parser->parseStream(source);
        } catch (const css::xml::sax::SAXParseException& e) {
            // SAXParseException is caught before SAXException, and that before Exception, since
            // each derives from the next; the first failing part ends the scan.
            return name + " is damaged (line " + OUString::number(e.LineNumber) + ")";
        } catch (const css::xml::sax::SAXException&) {
            return name + " is damaged";
        } catch (const css::uno::Exception&) {
            return name + " cannot be read";
        }
    }
    return {};
}

OUString damagedPartProblem(const Reference<css::uno::XComponentContext>& context,
                            const OUString& url, const OUString& filter) {
    if (!quietOnDamagedParts(filter)) {
        return {};
    }
    const OUString part = damagedXmlPart(context, url);
    // Wraps the damaged part's description into the message reported for a partly read file.
    return part.isEmpty() ? OUString()
                          : "The office suite could read the file only in part: " + part + ".";
}

}  // namespace tsl::uno
