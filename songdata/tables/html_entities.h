#pragma once

#include <QString>

// Replaces the HTML character references in text (&amp; &lt; &gt; &quot;
// &apos; &nbsp; and the numeric forms &#39; &#x27;) by their characters.
// Tables often carry titles written for a web page; a reference that is not
// one of these stays as it is.
QString decodeHtmlEntities(const QString& text);
